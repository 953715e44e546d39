#version 410 core
// Edge stabilisation at full resolution: the input's alpha follows small flicker only at the rate
// amin (changes of 0.45 or more pass at once). Where the current alpha has nearly vanished, the
// previous frame's colour stays while its alpha fades. Covers the whole storage area of the
// input, but draws only its image (imageEnd texels of the target): the stage then repeats the
// image's last texels beyond it, as if the storage were the image's own size. Each fragment reads
// the previous frame's copy only at the texel it writes, once, so the stage may draw the copy in
// place. Output 1 marks the pixel as changed since the previous frame (luma, or 0.8 x alpha, by
// thr or more), which the motion history counts over each neighbourhood: once per pixel here,
// rather than once for every neighbour there. Because the marks beyond the image repeat its last
// ones, the history can gather them in blocks with the storage's edge clamp and still count as if
// clamped to the image.
in vec2 uv;
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 changeOut;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 imageEnd;  // texels of the target the image covers
uniform float amin;
uniform float warm;
uniform float thr;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

// Kept from frame to frame, so always finite and within half-float range: one bad frame must not
// live on in this memory.
vec4 storable(vec4 v) { return clamp(mix(v, vec4(0.0), equal(floatBitsToUint(v) & 0x7f800000u, uvec4(0x7f800000u))), -65504.0, 65504.0); }

// The value the 8-bit target stores, so that the change is judged on what the next frame reads.
vec4 asStored(vec4 v) { return roundEven(clamp(v, 0.0, 1.0) * 255.0) / 255.0; }

void main()
{
    ivec2 here = ivec2(gl_FragCoord.xy);
    if (any(greaterThanEqual(here, ivec2(imageEnd))))
        discard;
#ifdef FX_STABILISE_SAME_SIZE
    // The target has the input's storage size: the texel's own input texel, unfiltered, is what
    // the filtered read at its centre returns.
    vec4 c = texelFetch(inputTexture, here, 0);
#else
    vec2 inside = 0.5 / vec2(textureSize(inputTexture, 0));
    vec4 c = texture(inputTexture, clamp(uv, inside, maxUV - inside));
#endif
    vec4 p = texelFetch(prevTex, here, 0);
    float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
    float a = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    // Straight colour from the current frame, or where its alpha has nearly vanished from the
    // previous one, or black.
    vec4 source = c.a > 0.02 ? c : p;
    vec4 stabilised = asStored(storable(vec4(source.a > 1e-3 ? source.rgb * (a / source.a) : vec3(0.0), a)));
    fragColor = stabilised;
    float change = max(abs(dot(stabilised.rgb, kLumaWeights) - dot(p.rgb, kLumaWeights)), 0.8 * abs(stabilised.a - p.a));
    changeOut = vec4(change >= thr ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
