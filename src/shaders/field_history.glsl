#version 410 core
// Motion history at full resolution: a pixel counts as moving when at least three (fully from
// five) of its 3x3 neighbourhood changed in luma or alpha (the stabilisation pass marked them);
// the trail keeps the larger of that and the faded, blurred previous trail. Both inputs are as
// large as the target, so texels are fetched directly, clamped to the image's part (maxUV) of the
// storage: texels beyond it never count.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D changeTex;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;
uniform vec2 maxUV;

ivec2 gLast;

float changedAt(ivec2 q) { return texelFetch(changeTex, clamp(q, ivec2(0), gLast), 0).r; }
float trailAt(ivec2 q) { return texelFetch(histTex, clamp(q, ivec2(0), gLast), 0).r; }

void main()
{
    ivec2 size = textureSize(changeTex, 0);
    gLast = min(size, ivec2(ceil(maxUV * vec2(size) - 0.001))) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy);
    float n = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            n += changedAt(here + ivec2(i, j));
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * trailAt(here) + 0.125 * (trailAt(here + ivec2(2, 0)) + trailAt(here - ivec2(2, 0)) +
                                              trailAt(here + ivec2(0, 2)) + trailAt(here - ivec2(0, 2)));
    fragColor = vec4(max(raw, hb * decay), raw, 0.0, 1.0);
}
