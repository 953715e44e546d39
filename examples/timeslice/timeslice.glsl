/*{
    "NAME": "Rudo TimeSlice",
    "ID": "KQ38",
    "DESCRIPTION": "The picture cut into the recent past: colour channels, bands or blocks each show an earlier moment.",
    "ABOUT": "An FXBase effect written as one file.",
    "INPUTS": [
        { "NAME": "Mode", "TYPE": "long", "LABELS": ["Channels", "Bands", "Blocks"], "DEFAULT": "Channels",
          "HELP": "what is cut: the colour channels, horizontal bands or square blocks" },
        { "NAME": "Delay", "MIN": 0.02, "MAX": 0.5, "DEFAULT": 0.1, "UNIT": "seconds",
          "HELP": "how far apart in time the remembered frames are" },
        { "NAME": "Depth", "MIN": 1, "MAX": 4, "DEFAULT": 2, "UNIT": "frames",
          "HELP": "how many remembered frames the cut reaches back" },
        { "NAME": "Bands", "MIN": 2, "MAX": 48, "DEFAULT": 12,
          "HELP": "bands or blocks across the picture's height" },
        { "NAME": "Mix", "MIN": 0, "MAX": 1, "DEFAULT": 1, "HELP": "the input (0) to the full effect (1)" }
    ],
    "STUDIO_3D": true,
    "AUTO_MATERIAL": "Sparks",
    "MASK": "Full Frame",
    "HISTORY": { "ECHOES": 4, "SCALE": 0.5 }
}*/

// The frame k steps back: 0 is the input itself, 1 to 4 the remembered frames, newest first
// (a Delay parameter sets how far apart they are). Both read at the sampling position, so the
// cut drifts with the body like every FXBase effect.
vec4 tsFrame(int k, vec2 uv)
{
    return k <= 0 ? srcPM(uv) : echoAt(min(k, echoCount) - 1, uv);
}

// Which past frame a band or block shows: a different one for each neighbour, up to Depth back.
int tsStep(vec2 uv, int mode)
{
    float aspect = resolution.x / max(resolution.y, 1.0);
    vec2 cell = floor(vec2(uv.x * aspect, uv.y) * Bands);
    float pick = mode == 1 ? cell.y : hash21(cell) * 7.0;
    return int(mod(floor(pick), floor(Depth + 0.5) + 1.0));
}

void main()
{
    vec2 uv = i_uv / maxUV;
    vec4 source = ownPM();
    int mode = int(Mode + 0.5);
    vec4 fx;
    if (mode == 0) {
        // Red now, green and blue from further back: a moving body leaves colour fringes.
        int depth = int(floor(Depth + 0.5));
        vec4 r = tsFrame(0, uv), g = tsFrame((depth + 1) / 2, uv), b = tsFrame(depth, uv);
        fx = vec4(r.r, g.g, b.b, max(r.a, max(g.a, b.a)));
    } else {
        fx = tsFrame(tsStep(uv, mode), uv);
    }
    fragColor = safePM(mix(source, fx, Mix));
}
