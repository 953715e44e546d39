#version 410 core
// Motion field: this frame's raw luma change against the previous frame's luma (b), and a trail
// that keeps the larger of the raw change and the faded, slightly spread previous trail.
// The previous field is as large as the target: its texels are fetched directly, edges clamped.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

// Kept from frame to frame, so always finite and within half-float range: one bad frame must not
// live on in this memory.
vec4 storable(vec4 v) { return clamp(mix(v, vec4(0.0), equal(floatBitsToUint(v) & 0x7f800000u, uvec4(0x7f800000u))), -65504.0, 65504.0); }

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

// Half a texel inside the image: a storage larger than the image never bleeds in.
float lumaAt(vec2 q)
{
    vec2 inside = 0.5 / vec2(textureSize(inputTexture, 0));
    return dot(texture(inputTexture, clamp(q * maxUV, inside, maxUV - inside)).rgb, kLumaWeights);
}

float trailAt(ivec2 p, ivec2 last)
{
    return texelFetch(prevTex, clamp(p, ivec2(0), last), 0).r;
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float lc = 0.25 * (lumaAt(uv + vec2(-o.x, -o.y)) + lumaAt(uv + vec2(o.x, -o.y)) + lumaAt(uv + vec2(-o.x, o.y)) +
                       lumaAt(uv + vec2(o.x, o.y)));
    ivec2 here = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(prevTex, 0) - 1;
    vec4 p = texelFetch(prevTex, here, 0);
    float thr = mix(0.14, 0.012, sens);
    float raw = smoothstep(thr, 2.5 * thr + 0.02, abs(lc - p.b)) * warm;
    float nb = 0.25 * (trailAt(here + ivec2(1, 0), last) + trailAt(here - ivec2(1, 0), last) + trailAt(here + ivec2(0, 1), last) +
                       trailAt(here - ivec2(0, 1), last));
    float hist = max(raw, mix(p.r, nb, 0.5) * decay);
    fragColor = storable(vec4(hist, raw, lc, 1.0));
}
