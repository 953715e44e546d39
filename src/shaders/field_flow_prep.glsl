#version 410 core
// The linear terms of the physics step, once per texel, into two float fields grown by flowPad
// (in field uv) on every side:
//   output 0: the central differences of the flow signal (0.75 soft mask + 0.25 luma) and its
//             change since the previous frame;
//   output 1: the previous body velocity and the soft mask, which the neighbour spread reads.
// Each is linear in the field's texels, so one bilinear read of these fields at a position equals
// the same terms formed there from bilinear reads of the field textures, and the margin gives
// positions outside the image the clamped-edge values they would read there.
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 neighbourOut;
uniform sampler2D fieldTex;  // current mask field
uniform sampler2D physTex;   // previous physics field
uniform sampler2D physVTex;  // previous physics velocity: the previous signal's parts in b, a
uniform vec2 fieldTexel;
uniform vec2 flowPad;
uniform float dt;

ivec2 gLast;

vec4 fieldAt(ivec2 p) { return texelFetch(fieldTex, clamp(p, ivec2(0), gLast), 0); }

float signalAt(ivec2 p)
{
    vec4 f = fieldAt(p);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    gLast = textureSize(fieldTex, 0) - 1;
    ivec2 p = ivec2(gl_FragCoord.xy) - ivec2(flowPad / fieldTexel + 0.5);
    ivec2 here = clamp(p, ivec2(0), gLast);
    float gx = (signalAt(p + ivec2(1, 0)) - signalAt(p - ivec2(1, 0))) / (2.0 * fieldTexel.x);
    float gy = (signalAt(p + ivec2(0, 1)) - signalAt(p - ivec2(0, 1))) / (2.0 * fieldTexel.y);
    vec4 f = fieldAt(here);
    vec4 previous = texelFetch(physVTex, here, 0);
    float t = (0.75 * f.g + 0.25 * f.a - (0.75 * previous.b + 0.25 * previous.a)) / dt;
    fragColor = vec4(gx, gy, t, 0.0);
    neighbourOut = vec4(texelFetch(physTex, here, 0).rg, f.g, 0.0);
}
