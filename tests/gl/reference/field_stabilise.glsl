#version 410 core
// Edge stabilisation at full resolution: the input's alpha follows small flicker only at the rate
// amin (changes of 0.45 or more pass at once). Where the current alpha has nearly vanished, the
// previous frame's colour stays while its alpha fades. Samples the whole storage area of the
// input; the previous frame is as large as the target, so each fragment reads its own texel.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

// Kept from frame to frame, so always finite and within half-float range: one bad frame must not
// live on in this memory.
vec4 storable(vec4 v) { return clamp(mix(v, vec4(0.0), equal(floatBitsToUint(v) & 0x7f800000u, uvec4(0x7f800000u))), -65504.0, 65504.0); }

void main()
{
    vec4 c = texture(inputTexture, uv);
    vec4 p = texelFetch(prevTex, ivec2(gl_FragCoord.xy), 0);
    float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
    float a = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    // Straight colour from the current frame, or where its alpha has nearly vanished from the
    // previous one, or black.
    vec4 source = c.a > 0.02 ? c : p;
    fragColor = storable(vec4(source.a > 1e-3 ? source.rgb * (a / source.a) : vec3(0.0), a));
}
