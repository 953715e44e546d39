#version 410 core
// Temporal smoothing of the mask field, per channel: small changes blend at the rate amin, a
// change of 0.35 or more passes at once. During warm-up the current values pass unchanged.
// Both inputs are as large as the target, so each fragment reads its own texel.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

// Kept from frame to frame, so always finite and within half-float range: one bad frame must not
// live on in this memory.
vec4 storable(vec4 v) { return clamp(mix(v, vec4(0.0), equal(floatBitsToUint(v) & 0x7f800000u, uvec4(0x7f800000u))), -65504.0, 65504.0); }

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(curTex, p, 0);
    vec4 q = texelFetch(prevTex, p, 0);
    vec4 a = clamp(amin + smoothstep(0.06, 0.35, abs(c - q)), 0.0, 1.0);
    fragColor = storable(warm > 0.5 ? mix(q, c, a) : c);
}
