/*{
    "NAME": "Rudo EchoTrail",
    "ID": "KQ3E",
    "INPUTS": [
        { "NAME": "Delay", "MIN": 0, "MAX": 1, "DEFAULT": 0.15 },
        { "NAME": "Echoes", "MIN": 0, "MAX": 1, "DEFAULT": 0.6 },
        { "NAME": "Trail", "MIN": 0, "MAX": 1, "DEFAULT": 0.5 },
        { "NAME": "Glow", "MIN": 0, "MAX": 1, "DEFAULT": 0.5 },
        { "NAME": "Tint", "MIN": 0, "MAX": 1, "DEFAULT": 0.55 },
        { "NAME": "Mix", "MIN": 0, "MAX": 1, "DEFAULT": 1 }
    ],
    "STUDIO_3D": false,
    "AUTO_MATERIAL": "Fragment",
    "MASK": "Person by Alpha",
    "HISTORY": { "ECHOES": 4, "SCALE": 0.5 },
    "STATE": { "SCALE": 0.5, "PASSES": 1 },
    "PRE": { "SCALE": 0.5, "BUDGET": 129600 }
}*/
