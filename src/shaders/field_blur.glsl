#version 410 core
// One direction of both mask blurs at once: a 9-tap Gaussian (sigma 2 texels) into g and a
// 15-tap Gaussian at a 3-texel stride (sigma 12 texels) into b. The horizontal pass blurs r; the
// vertical pass blurs the horizontal results. r and a pass through.
// Every tap lies on a texel centre of a source as large as the target, so texels are fetched
// directly (edges clamped) and the taps both kernels share (0, +-3) are read once.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;         // one texel along the blur direction
uniform float passIndex;  // 0 horizontal, 1 vertical

ivec2 gStep;
ivec2 gLast;

vec4 tap(int offset)
{
    return texelFetch(src, clamp(ivec2(gl_FragCoord.xy) + gStep * offset, ivec2(0), gLast), 0);
}

void main()
{
    ivec2 size = textureSize(src, 0);
    gLast = size - 1;
    gStep = ivec2(dir * vec2(size) + 0.5);
    bool horizontal = passIndex < 0.5;

    float small = 0.0, smallWeights = 0.0;
    float large = 0.0, largeWeights = 0.0;
    vec4 c = vec4(0.0);
    for (int i = -4; i <= 4; ++i) {
        vec4 s = tap(i);
        vec2 values = horizontal ? s.rr : s.gb;
        float w = exp(-float(i * i) / 8.0);
        small += w * values.x;
        smallWeights += w;
        if (abs(i) % 3 == 0) {
            float wl = exp(-float(i * i) / 288.0);  // exp(-(i/3)^2 / 32)
            large += wl * values.y;
            largeWeights += wl;
        }
        if (i == 0)
            c = s;
    }
    for (int k = 2; k <= 7; ++k) {
        float wl = exp(-float(k * k) / 32.0);
        vec4 sum = tap(3 * k) + tap(-3 * k);
        large += wl * (horizontal ? sum.r : sum.b);
        largeWeights += 2.0 * wl;
    }

    fragColor = vec4(c.r, small / smallWeights, large / largeWeights, c.a);
}
