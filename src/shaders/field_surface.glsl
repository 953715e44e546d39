#version 410 core
// The mask field's slopes, once per field texel, for the lighting of Studio 3D: what it reads per
// pixel 2 texels either side is linear in the field's texels, so one filtered read of this texture
// at a position gives what those four reads there would give. The texture is grown by `pad`
// texels on every side, holding what positions outside the image read (the field's edge texels),
// so that it needs no clamping.
// Output: large/small blur slope (0.65 b + 0.35 g) x y, luma slope x y.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fieldTex;  // mask field
uniform int pad;

ivec2 gLast;

vec4 fieldAt(ivec2 p) { return texelFetch(fieldTex, clamp(p, ivec2(0), gLast), 0); }

void main()
{
    gLast = textureSize(fieldTex, 0) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy) - ivec2(pad);
    vec4 dx = fieldAt(here + ivec2(2, 0)) - fieldAt(here - ivec2(2, 0));
    vec4 dy = fieldAt(here + ivec2(0, 2)) - fieldAt(here - ivec2(0, 2));
    fragColor = vec4(0.65 * dx.b + 0.35 * dx.g, 0.65 * dy.b + 0.35 * dy.g, dx.a, dy.a);
}
