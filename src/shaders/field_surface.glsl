#version 410 core
// The mask field's slopes and the large blur's neighbours, once per field texel, for the lighting
// of Studio 3D: what it reads per pixel at fixed whole-texel offsets is
// linear in the field's texels, so one filtered read of these textures at a position gives what
// the reads there would give. The textures are grown by `pad` texels on every side, holding what
// positions outside the image read (the field's edge texels), so that they need no clamping.
//   output 0: large/small blur slope (0.65 b + 0.35 g) and luma slope, each over +-2 texels, x y
//   output 1: mask slope over +-2 texels (x, y); body velocity (the physics field's rg)
//   output 2: large blur 3 texels to the right, here, 3 texels up, here
in vec2 uv;
layout(location = 0) out vec4 slopeOut;
layout(location = 1) out vec4 silhouetteOut;
layout(location = 2) out vec4 rimOut;
uniform sampler2D fieldTex;  // mask field
uniform sampler2D physTex;   // physics field, as large
uniform int pad;

ivec2 gLast;

vec4 fieldAt(ivec2 p) { return texelFetch(fieldTex, clamp(p, ivec2(0), gLast), 0); }

void main()
{
    gLast = textureSize(fieldTex, 0) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy) - ivec2(pad);
    vec4 dx = fieldAt(here + ivec2(2, 0)) - fieldAt(here - ivec2(2, 0));
    vec4 dy = fieldAt(here + ivec2(0, 2)) - fieldAt(here - ivec2(0, 2));
    slopeOut = vec4(0.65 * dx.b + 0.35 * dx.g, 0.65 * dy.b + 0.35 * dy.g, dx.a, dy.a);
    silhouetteOut = vec4(dx.r, dy.r, texelFetch(physTex, clamp(here, ivec2(0), textureSize(physTex, 0) - 1), 0).rg);
    float large = fieldAt(here).b;
    rimOut = vec4(fieldAt(here + ivec2(3, 0)).b, large, fieldAt(here + ivec2(0, 3)).b, large);
}
