// The look pass: how each piece appears this frame, worked out from its state once per piece. The
// camera sits 2 frame heights in front of the performer's plane and looks at the frame centre; a
// piece is scaled about the centre by its depth, swells over its life and melts at its end, sways,
// is squeezed along its travel by one frame of shutter, or snaps to a grid of its own size. The
// render then finds a pixel's local position l in the piece from its centre and local frame alone.
// Each piece also gets its reach: the distance from its centre beyond which its coverage stays at
// or below the 0.001 under which the render leaves it out, so that nothing it draws is ever cut.
uniform sampler2D atlasTex;  // tile colours
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform float mLife;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;
uniform float flickerFract;  // the Digital flicker step's share of the hash, exact (DebrisClock)

const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202);
// A hair below the render's 0.001, for the rounding of what it multiplies up per pixel.
const float kLeftOut = 0.0009;

vec3 unpm(vec4 c, vec3 dflt) { return c.a > 1e-3 ? c.rgb / c.a : dflt; }
vec4 tileColour(int i) { return texture(atlasTex, (vec2(float(i % 12), float(i / 12)) + 0.5) / vec2(12.0, 8.0)); }

// Local radius beyond which the melt's soft blob, scaled by `scale` (its share at the end of the
// melt mix), stays at or below `budget`.
float blobRadius(float scale, float budget) { return scale > budget ? sqrt(log(scale / budget) / 1.6) : 0.0; }

// Upper bounds, at local radius r, of what a soft shape adds to a pixel before the melt mix
// (`scale` multiplies it all): a cloud's three lobes (at most 0.45 and 0.4 off its centre) and a
// glint's core, arms (each at most exp(-1.5 r^2)) and halo; both with the melt's blob.
float cloudBound(float r, float lobes, float scale, float endB)
{
    float offLobe1 = max(r - 0.45, 0.0), offLobe2 = max(r - 0.4, 0.0);
    return scale * (lobes * (exp(-2.2 * r * r) + 0.7 * exp(-3.0 * offLobe1 * offLobe1) + 0.6 * exp(-3.5 * offLobe2 * offLobe2)) +
                    0.35 * endB * 0.85 * exp(-1.6 * r * r));
}

float glintBound(float r, float twinkle, float scale, float endB)
{
    return scale * (twinkle * (exp(-14.0 * r * r) + exp(-1.5 * r * r)) + 0.18 / (1.0 + r * r * 10.0) +
                    0.35 * endB * 0.85 * exp(-1.6 * r * r));
}

// The smallest radius in 0..16 (to 1/4096 above) beyond which the bound stays within kLeftOut.
float softRadius(bool cloud, float amplitude, float scale, float endB)
{
    float lo = 0.0, hi = 16.0;
    for (int k = 0; k < 16; ++k) {
        float r = 0.5 * (lo + hi);
        float bound = cloud ? cloudBound(r, amplitude, scale, endB) : glintBound(r, amplitude, scale, endB);
        if (bound <= kLeftOut)
            hi = r;
        else
            lo = r;
    }
    return hi;
}

struct Look {
    vec4 place, frame, finish, light, travel, shadow;
};

// A colour of 0..2 in the two shape values of the finish row.
vec2 packedColour(vec3 c) { return vec2(packPair(c.r * 0.5, c.g * 0.5), packPair(c.b * 0.5, 0.0)); }

Look lookOf(int i)
{
    vec4 S0 = pieceState(s0Tex, i), S1 = pieceState(s1Tex, i), S2 = pieceState(s2Tex, i), S3 = pieceState(s3Tex, i);
    int shape = shapeOf(mShape);
    Look k;
    k.light = vec4(0.0);
    k.travel = vec4(0.0);
    vec2 shapeValues = vec2(0.0);

    // Projection and size.
    vec2 C = vec2(aspect * 0.5, 0.5);
    float persp = 2.0 / max(2.0 + S3.x, 0.35);
    vec2 cp = C + (vec2(S0.x * aspect, S0.y) - C) * persp;
    vec2 vP = vec2(S0.z * aspect, S0.w) * persp;
    float spd = length(vP);
    float sz0 = S2.x * persp;
    float life = S1.x;
    float age = (1.0 - life) * mLife;
    float ph = S2.y;
    float endB = 1.0 - smoothstep(0.0, 0.5, life);
    float grown = 1.0 + mExpand * (1.0 - life);
    float sz = sz0 * grown * (1.0 + 0.35 * endB);
    float szSafe = max(sz, 1e-4);

    // Floor contact shadow, cast by every live piece lower than 0.23; beyond sqrt(8 x spread) it is
    // below 0.5 e^-8, under a thousandth of an 8-bit step.
    float hgt = S0.y - 0.03;
    float spread = max(sz0 * sz0 * 2.0, 1e-6);
    float strength = hgt < 0.2 ? exp(-max(hgt, 0.0) * 12.0) * step(0.001, life) * 0.5 : 0.0;
    k.shadow = vec4(cp.x, spread, strength, strength > 0.0 ? sqrt(8.0 * spread) + 1e-4 : -1.0);

    // Placement: the centre the pixel is measured from (swayed by the flutter, or snapped), and the
    // shutter's squeeze along the travel (droplets and sparks stretch in their own way).
    float blurLen = spd * lastDt * 0.5 / szSafe;
    vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, shape == 6 ? 1.0 : -1.0);
    vec2 centre;
    float squeeze = 0.0;
    if (mQuant > 0.5) {
        float q = max(sz, 0.004);
        centre = (floor(cp / q) + 0.5) * q;
    } else {
        centre = cp + vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * persp;
        if (spd > 1e-4 && shape != 3 && shape != 6)
            squeeze = 1.0 - 1.0 / (1.0 + blurLen);
    }
    mat2 squeezed = mat2(1.0) - squeeze * outerProduct(e, e);

    // Orientation, flat-piece lighting and the local frame l = R squeezed (P - centre) / sz.
    float ang = S1.z + (mFlutW > 0.0 ? 0.7 * sin(mFlutW * age + ph * 1.3) : 0.0);
    float tilt = S3.z + (mFlutW > 0.0 ? 0.9 * sin(mFlutW * 0.7 * age + ph) : 0.0);
    float ct = cos(tilt);
    float fore = max(abs(ct), shape == 2 ? 0.38 : 0.2);  // leaves glide mostly face-on
    float ca = cos(ang), sa = sin(ang);
    mat2 frame = transpose(mat2(ca, -sa, sa, ca) * squeezed) / szSafe;  // rows are the local axes
    k.frame = vec4(frame[0], frame[1]);
    vec3 n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), ct));
    float dif = abs(dot(n, kKeyLight));  // lit on both faces
    float backside = ct < 0.0 ? 0.62 : 1.0;
    float highlight = shape == 1 || shape == 8 ? pow(max(dot(reflect(-kKeyLight, n), vec3(0.0, 0.0, 1.0)), 0.0), 40.0) * 0.8 : 0.0;
    float nearFloor = exp(-max(S0.y - 0.03, 0.0) * 10.0);
    k.light = vec4((0.34 + 0.8 * dif) * backside, nearFloor, highlight,
                   shape == 0 ? 0.25 * (1.0 - fore) : shape == 1 ? 0.35 * (1.0 - fore) : 0.0);

    // Finishing: natural variety and depth haze on the colour; depth of field, the fade in of life
    // and the shutter on the coverage.
    float dz = S3.x;
    float dof = clamp(abs(dz) * 0.35, 0.0, 0.6);
    float colourScale = (0.72 + 0.56 * fract(ph * 3.17)) * (dz > 0.0 ? 1.0 - clamp(dz * 0.18, 0.0, 0.45) : 1.0);
    float coverageScale = (1.0 - dof * 0.35) * smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3);
    float shapeScale = 1.0;

    // The shape's own values and the local radius beyond which the shape itself adds nothing (hard
    // edges) or stays small (soft shapes, with the melt's blob counted in).
    float scale = (1.0 - 0.85 * endB) * coverageScale;  // what the melt mix is multiplied by
    float blobShare = scale * 0.35 * endB * 0.85;
    float radius;            // in l, for every shape but the droplet and the spark
    float reachP = 0.0;      // in P, droplet and spark
    if (shape == 0) {
        shapeValues = vec2(ph, 0.0);
        radius = max(0.94, blobRadius(blobShare, kLeftOut));
    } else if (shape == 1) {
        shapeValues = vec2(ph, 0.0);
        radius = max(0.82, blobRadius(blobShare, kLeftOut));
    } else if (shape == 2) {
        radius = max(1.085, blobRadius(blobShare, kLeftOut));
    } else if (shape == 3) {
        float stretch = 1.0 + mStretch * spd * 8.0 + blurLen;
        shapeValues = packedColour(unpm(tileColour(i), vec3(0.6)));
        k.travel = vec4(e / (szSafe * stretch), vec2(-e.y, e.x) / szSafe);
        reachP = szSafe * max(stretch, blobRadius(blobShare, kLeftOut));
    } else if (shape == 4) {
        float rot = age * (0.6 + 0.4 * fract(ph));
        vec2 lobe1 = 0.45 * vec2(cos(ph + rot), sin(ph + rot));
        vec2 lobe2 = 0.4 * vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot));
        shapeValues = vec2(packPair(lobe1.x + 0.5, lobe1.y + 0.5), packPair(lobe2.x + 0.5, lobe2.y + 0.5));
        shapeScale = 1.0 / (grown * grown);  // gas keeps its mass while it grows
        radius = softRadius(true, 0.32 * shapeScale, scale, endB);
    } else if (shape == 5) {
        float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + 5.0 * ph);
        shapeScale = mix(1.0, tw, mTwinkle);
        shapeValues = packedColour(1.6 * mix(unpm(tileColour(i), vec3(1.0)), vec3(1.0), 0.35));
        radius = softRadius(false, shapeScale, scale, endB);
    } else if (shape == 6) {
        float len = 1.0 + mStretch * spd * 14.0 + blurLen;
        shapeScale = mix(1.0, 0.7 + 0.3 * sin(30.0 * ptime + 7.0 * ph), mTwinkle);
        float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
        shapeValues = packedColour(mix(1.8 * mix(unpm(tileColour(i), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4),
                                       vec3(1.0, 0.35, 0.08), 0.6 * cool));
        k.travel = vec4(e / (szSafe * len), vec2(-e.y, e.x) / szSafe);
        // Nothing beyond len along the travel; across it, exp(-6 q^2) of the coverage.
        float across = scale * shapeScale > kLeftOut * 0.5 ? sqrt(log(scale * shapeScale / (kLeftOut * 0.5)) / 6.0) : 0.0;
        reachP = szSafe * max(sqrt(len * len + across * across), blobRadius(blobShare, kLeftOut * 0.5));
    } else if (shape == 7) {
        shapeValues = packedColour(unpm(tileColour(i), vec3(0.7)) * (0.8 + 0.4 * h21(vec2(float(i), 3.0))));
        radius = max(1.0, blobRadius(blobShare, kLeftOut));
    } else {
        shapeValues = vec2(szSafe, 0.0);
        k.travel = vec4(squeezed[0], squeezed[1]);  // symmetric: its columns are its rows
        radius = max(0.99, blobRadius(blobShare, kLeftOut));  // corners at 0.7 sqrt(2)
    }
    // The squeeze shortens l by up to 1 + blurLen along the travel.
    if (shape != 3 && shape != 6)
        reachP = radius * szSafe / (1.0 - squeeze);

    bool flickeredOut = shape == 8 && h21Mix(vec2(fract(float(i) * kHashScale.x), flickerFract)) < 0.18;
    bool drawn = life > 0.0 && !flickeredOut;
    float amounts = packPair(coverageScale, colourScale * 0.5);
    k.place = vec4(centre, drawn ? reachP * (1.0 + 1e-4) + 1e-4 : -1.0, dz < -0.05 ? -amounts : amounts);
    k.finish = vec4(1.0 / fore, packPair(endB, shapeScale), shapeValues);
    return k;
}

vec4 lookRow(Look k, int row)
{
    return row == kLookPlace ? k.place
         : row == kLookFrame ? k.frame
         : row == kLookFinish ? k.finish
         : row == kLookLight ? k.light
         : row == kLookTravel ? k.travel
                              : k.shadow;
}
