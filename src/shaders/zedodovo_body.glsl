
// ---------------------------------------------------------------- DUZA helpers
// Shared by the DUZA effect family; an effect uses what it needs.
// SETUP declares uv (the sampling position, which the framework shifts with the body's motion, so
// a pattern built on it rides with the body), uv0 (the pixel's own, unshifted position), P (aspect
// space of uv), tx (one pixel in uv), s4 / a / s (the pixel's own source at uv0: premultiplied,
// alpha, straight) and L (its luma). The shift carries the effect; it must never tear the picture.
// (Careful with words here: a body whose text names the physics helpers loses the framework's drift.)
#define SETUP vec2 uv = i_uv / maxUV; vec2 uv0 = ownUV(); vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv0); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0); float L = luma(s);

vec3 S(vec2 p) { return srcRGB(p); }
float LU(vec2 p) { return luma(srcRGB(p)); }
float tick(float r) { return floor(time * r); }
float grain(float amt) { return (hash21(gl_FragCoord.xy + fract(time * 13.7) * 97.0) - 0.5) * amt; }

vec3 rgb2hsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

vec3 hueRGB(float h, float sat) { return hsv2rgb(vec3(fract(h), sat, 1.0)); }
float contrastF(float v, float c) { return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0); }

// Sobel magnitude of the source luma at a radius of r pixels.
float edgeMag(vec2 uv, float r)
{
    vec2 o = r / resolution;
    float tl = LU(uv + vec2(-o.x, o.y)), tc = LU(uv + vec2(0.0, o.y)), tr = LU(uv + o);
    float ml = LU(uv - vec2(o.x, 0.0)), mr = LU(uv + vec2(o.x, 0.0));
    float bl = LU(uv - o), bc = LU(uv - vec2(0.0, o.y)), br = LU(uv + vec2(o.x, -o.y));
    float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
    return length(vec2(gx, gy));
}

// Soft blur of radius r pixels: the centre plus two rings of eight taps.
vec3 blurR(vec2 uv, float r)
{
    vec3 c = 2.0 * S(uv);
    float w = 2.0;
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * 0.785398 + 0.39;
        vec2 d = vec2(cos(angle), sin(angle)) / resolution;
        c += S(uv + d * r) + 1.5 * S(uv + d * r * 0.5);
        w += 2.5;
    }
    return c / w;
}

// Cell noise: distances to the nearest and second-nearest feature points.
vec2 vor(vec2 q)
{
    vec2 cell0 = floor(q);
    float d1 = 9.0, d2 = 9.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec2 cell = cell0 + vec2(float(x), float(y));
            float d = length(cell + hash22(cell) - q);
            if (d < d1) {
                d2 = d1;
                d1 = d;
            } else if (d < d2) {
                d2 = d;
            }
        }
    }
    return vec2(d1, d2);
}

// Volume shading, blend with the untouched pixel o = srcPM(uv) by Mix (colour and alpha),
// premultiply, guard. uv is the pixel's own position (uv0 of SETUP), where its untouched colour and
// its shading live; a caller that has read o already (s4 of SETUP) hands it over.
vec4 finishFrom(vec3 col, float alpha, vec2 uv, vec4 o)
{
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
    vec3 c = mix(orig, clamp(vol3D(clamp(col, 0.0, 1.0), uv, Volume_3D), 0.0, 1.0), Mix);
    float aa = mix(o.a, clamp(alpha, 0.0, 1.0), Mix);
    return safePM(vec4(c * aa, aa));
}

vec4 finish(vec3 col, float alpha, vec2 uv) { return finishFrom(col, alpha, uv, srcPM(uv)); }
// ---------------------------------------------------------------- end DUZA helpers

// ZedoDovo: square blocks that, tick by tick, turn into pixelated, hue-rotated copies of nearby
// image content.
void main()
{
    SETUP
    float t = tick(Rate);
    vec2 bid = floor(P / Block);
    vec3 h = hash32(bid + t * 0.7);
    vec3 col = s;
    float al = a;
    if (h.x < Amount) {
        // The source offset changes only every second tick.
        vec2 mv = (hash22(bid * 1.3 + floor(t * 0.5)) - 0.5) * Smear * 0.15;
        vec2 q = floor((uv + mv) * resolution / 8.0) * 8.0 / resolution;
        vec4 sq = srcPM(q);
        vec3 hv = rgb2hsv(fxStraight(sq));
        hv.x = fract(hv.x + Hue_Shift * h.y);
        hv.y = min(1.0, hv.y * 1.5 + 0.2);
        col = hsv2rgb(hv);
        al = sq.a;
    }
    fragColor = finishFrom(col, al, uv0, s4);
}
