#version 410 core
// Motion history at full resolution: a pixel counts as moving when at least three (fully from
// five) of its 3x3 neighbourhood changed in luma or alpha (the stabilisation pass marked them);
// the trail keeps the larger of that and the faded, blurred previous trail. Both inputs are as
// large as the target, so texels are fetched directly, clamped to the image's part (maxUV) of the
// storage: texels beyond it never count. The marks come in four 2x2 gathers rather than nine
// fetches: beyond the image the stabilisation pass repeats the image's last marks, so the
// storage's edge clamp counts the same texels as the clamp to the image.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D changeTex;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;
uniform vec2 maxUV;

ivec2 gLast;

// The marks of the 2x2 block whose top right texel is q (x: (q.x-1, q.y), y: q, z: (q.x, q.y-1),
// w: q - 1), gathered at the texel corner between them.
vec4 marksBelowLeftOf(ivec2 q, vec2 size) { return textureGather(changeTex, vec2(q) / size); }
float trailAt(ivec2 q) { return texelFetch(histTex, clamp(q, ivec2(0), gLast), 0).r; }

void main()
{
    ivec2 size = textureSize(changeTex, 0);
    gLast = min(size, ivec2(ceil(maxUV * vec2(size) - 0.001))) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec2 fsize = vec2(size);
    // [x-1, x] x [y-1, y], then the column x+1, the row y+1 and the corner (x+1, y+1).
    vec4 centre = marksBelowLeftOf(here, fsize);
    vec4 right = marksBelowLeftOf(here + ivec2(2, 0), fsize);
    vec4 above = marksBelowLeftOf(here + ivec2(0, 2), fsize);
    vec4 corner = marksBelowLeftOf(here + ivec2(2, 2), fsize);
    float n = dot(centre, vec4(1.0)) + right.x + right.w + above.z + above.w + corner.w;
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * trailAt(here) + 0.125 * (trailAt(here + ivec2(2, 0)) + trailAt(here - ivec2(2, 0)) +
                                              trailAt(here + ivec2(0, 2)) + trailAt(here - ivec2(0, 2)));
    fragColor = vec4(max(raw, hb * decay), raw, 0.0, 1.0);
}
