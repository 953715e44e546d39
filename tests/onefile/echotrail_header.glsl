/*{
    "NAME": "Rudo EchoTrail",
    "ID": "KQ3E",
    "INPUTS": [
        { "NAME": "Delay", "MIN": 0, "MAX": 1, "DEFAULT": 0.15, "UNIT": "seconds", "HELP": "Time between two echoes" },
        { "NAME": "Echoes", "MIN": 0, "MAX": 1, "DEFAULT": 0.6, "HELP": "Opacity of the echoes" },
        { "NAME": "Trail", "MIN": 0, "MAX": 1, "DEFAULT": 0.5, "HELP": "How long the trail lasts (0: none)" },
        { "NAME": "Glow", "MIN": 0, "MAX": 1, "DEFAULT": 0.5, "HELP": "The halo around the body" },
        { "NAME": "Tint", "MIN": 0, "MAX": 1, "DEFAULT": 0.55, "UNIT": "x hue circle", "HELP": "Hue of the trail and the glow" },
        { "NAME": "Mix", "MIN": 0, "MAX": 1, "DEFAULT": 1, "HELP": "From the untouched input (0) to the full effect (1)" }
    ],
    "STUDIO_3D": false,
    "AUTO_MATERIAL": "Fragment",
    "MASK": "Person by Alpha",
    "HISTORY": { "ECHOES": 4, "SCALE": 0.5 },
    "STATE": { "SCALE": 0.5, "PASSES": 1 },
    "PRE": { "SCALE": 0.5, "BUDGET": 129600 }
}*/
