#version 410 core
// Motion history at full resolution: a pixel counts as moving when at least three (fully from
// five) of its 3x3 neighbourhood changed in luma or alpha; the trail keeps the larger of that and
// the faded, blurred previous trail. All three inputs are as large as the target, so texels are
// fetched directly (edges clamped).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

ivec2 gLast;

float changed(ivec2 q)
{
    q = clamp(q, ivec2(0), gLast);
    vec4 c = texelFetch(curTex, q, 0);
    vec4 p = texelFetch(prevTex, q, 0);
    float change = max(abs(dot(c.rgb, kLumaWeights) - dot(p.rgb, kLumaWeights)), 0.8 * abs(c.a - p.a));
    return change >= thr ? 1.0 : 0.0;
}

float trailAt(ivec2 q) { return texelFetch(histTex, clamp(q, ivec2(0), gLast), 0).r; }

void main()
{
    gLast = textureSize(curTex, 0) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy);
    float n = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            n += changed(here + ivec2(i, j));
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * trailAt(here) + 0.125 * (trailAt(here + ivec2(2, 0)) + trailAt(here - ivec2(2, 0)) +
                                              trailAt(here + ivec2(0, 2)) + trailAt(here - ivec2(0, 2)));
    fragColor = vec4(max(raw, hb * decay), raw, 0.0, 1.0);
}
