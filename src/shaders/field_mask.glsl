#version 410 core
// Mask field: coverage of the region the effect applies to (input alpha, a luma key or the whole
// frame) in r and the premultiplied luma in a, each averaged over the centres of the texel's four
// quadrants. The blur pass fills g and b afterwards.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;  // 0 alpha, 1 luma key, 2 whole frame
uniform float lumaKey;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

void main()
{
    vec2 o = fieldTexel * 0.25;
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));
    int mode = int(maskMode + 0.5);
    // Half a texel inside the image: a storage larger than the image never bleeds in.
    vec2 inside = 0.5 / vec2(textureSize(inputTexture, 0));
    float m = 0.0;
    float l = 0.0;
    for (int k = 0; k < 4; ++k) {
        vec4 c = texture(inputTexture, clamp((uv + taps[k]) * maxUV, inside, maxUV - inside));
        vec3 straight = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        float y = dot(straight, kLumaWeights);
        float tapMask = c.a;
        if (mode == 1)
            tapMask = smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) * (c.a >= 1e-4 ? 1.0 : 0.0);
        else if (mode == 2)
            tapMask = 1.0;
        m += tapMask;
        l += y * c.a;
    }
    fragColor = vec4(m * 0.25, 0.0, 0.0, l * 0.25);
}
