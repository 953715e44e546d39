#version 410 core
// One direction of both mask blurs at once: a 9-tap Gaussian (sigma 2 texels) into g and a
// 15-tap Gaussian at a 3-texel stride (sigma 12 texels) into b. The horizontal pass blurs r; the
// vertical pass blurs the horizontal results. r and a pass through.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;         // one texel along the blur direction
uniform float passIndex;  // 0 horizontal, 1 vertical

void main()
{
    vec4 c = texture(src, uv);
    bool horizontal = passIndex < 0.5;

    float small = 0.0;
    float smallWeights = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = texture(src, uv + dir * float(i));
        small += w * (horizontal ? s.r : s.g);
        smallWeights += w;
    }

    float large = 0.0;
    float largeWeights = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = texture(src, uv + dir * float(3 * i));
        large += w * (horizontal ? s.r : s.b);
        largeWeights += w;
    }

    fragColor = vec4(c.r, small / smallWeights, large / largeWeights, c.a);
}
