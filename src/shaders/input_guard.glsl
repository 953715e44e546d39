#version 410 core
// The host's input as the plugin reads it: a float frame may hold NaN or infinite texels, which
// read as transparent black; every other texel is copied unchanged, one texel per fragment.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;

void main()
{
    ivec2 texel = min(ivec2(gl_FragCoord.xy), textureSize(inputTexture, 0) - 1);
    vec4 c = texelFetch(inputTexture, texel, 0);
    // Exponent bits all set: infinity or NaN (a test that no optimiser can fold away).
    bvec4 nonFinite = equal(floatBitsToUint(c) & 0x7f800000u, uvec4(0x7f800000u));
    fragColor = any(nonFinite) ? vec4(0.0) : c;
}
