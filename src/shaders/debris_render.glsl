// The debris pieces as lit objects, composited with the effect: pieces flying at the camera
// (z < -0.05) in front of it, the others behind it, with glow and floor contact shadows. Each piece
// comes as the look pass left it (debris_look.glsl), so addPiece() only works out what differs
// from pixel to pixel: the pixel's place in the piece, the shape's coverage and colour there, and
// the light from the effect around the pixel. finishPixel() makes the final, always valid
// premultiplied colour.
uniform sampler2D fxTex;     // the effect target
uniform sampler2D atlasTex;  // a 32 x 32 tile of the effect's picture per piece
uniform sampler2D lookTex;   // the pieces' looks this frame
uniform float aspect;
uniform float mAdditive;
uniform int mShape;

// The block compiles a render program per shape, with FX_DEBRIS_SHAPE and FX_DEBRIS_LIT (whether
// the shape takes light from the effect) set, so that a pixel pays only for its material's own
// shape; without them the shape is chosen at run time.
#ifdef FX_DEBRIS_SHAPE
const int shapeCode = FX_DEBRIS_SHAPE;
const bool litShape = FX_DEBRIS_LIT != 0;
#define FX_DEBRIS_ENVIRONMENT (FX_DEBRIS_LIT != 0 || FX_DEBRIS_SHAPE == 3)
#else
#define shapeCode shapeOf(mShape)
#define litShape isLit(shapeCode, mAdditive)
#define FX_DEBRIS_ENVIRONMENT 1
#endif

const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202);

// One division for all three channels: the loop over a pixel's pieces pays for every one.
vec3 unpm(vec4 c, vec3 dflt) { return c.a > 1e-3 ? c.rgb * (1.0 / c.a) : dflt; }
// atan that is defined at the origin on every driver.
float satan(float y, float x) { return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x); }

// Shapes that are lit by the effect around them: not the droplet, which has its own light, and not
// what glows (a cloud glows by the material's additive share).
bool isLit(int shape, float additive) { return shape != 3 && shape != 5 && shape != 6 && (shape != 4 || additive < 0.5); }
float emissiveOf(int shape) { return shape == 4 ? mAdditive : shape == 5 || shape == 6 ? 1.0 : 0.0; }

// Where a cloud's picture was transparent its colour fades smoothly into grey; wherever the capture
// is at least this opaque, the cloud keeps the colour it captured.
const float kCloudOpaque = 0.6;
vec3 cloudColour(vec4 t)
{
    return t.rgb * (1.0 / max(t.a, kCloudOpaque)) + vec3(0.5) * max(1.0 - t.a * (1.0 / kCloudOpaque), 0.0);
}

// What every piece at one pixel shares: its place, and the effect's light around it.
struct Pixel {
    vec2 uv, P;
    vec3 env;         // bounce light from the surrounding effect
    vec3 floorLight;  // a quarter of the effect's colour just above the floor, straight below the pixel
};

Pixel pixelAt(vec2 uv)
{
    Pixel px;
    px.uv = uv;
    px.P = vec2(uv.x * aspect, uv.y);
#if FX_DEBRIS_ENVIRONMENT
    vec4 envS = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0)) +
                texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05));
    px.env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);
    px.floorLight = unpm(texture(fxTex, vec2(uv.x, 0.04)), px.env) * 0.25;
#else
    px.env = vec3(0.0);
    px.floorLight = vec3(0.0);
#endif
    return px;
}

struct Layers {
    vec4 front, back;
    vec3 glowF, glowB;
    float shadow;
};

vec4 lookAt(int i, int row) { return texelFetch(lookTex, ivec2(i, row), 0); }
// A shape's colour of 0..2 from the two shape values of the finish row.
vec3 colourOf(vec4 finish) { return vec3(unpackPair(finish.z), unpackPair(finish.w).x) * 2.0; }
// Piece i's tile of the atlas: column i mod 12, row i div 12 (float arithmetic, exact for 0..95, spares
// integer division in the loop).
vec2 atlasAt(int i, vec2 within)
{
    float fi = float(i);
    float row = floor((fi + 0.5) * (1.0 / 12.0));
    return (vec2(fi - 12.0 * row, row) + within) / vec2(12.0, 8.0);
}
vec4 atlasPicture(int i, vec2 lf) { return texture(atlasTex, atlasAt(i, clamp(lf * 0.5 + 0.5, 0.02, 0.98))); }

// The floor shadow of piece i at P (used in the bottom band only); the darkest piece wins.
void addShadow(int i, vec2 P, inout Layers L)
{
    vec4 s = lookAt(i, kLookShadow);
    vec2 sp = vec2(P.x - s.x, (P.y - 0.03) * 5.0);
    L.shadow = max(L.shadow, exp(-dot(sp, sp) / s.y) * s.z);
}

void addPiece(int i, Pixel px, inout Layers L)
{
    vec4 place = lookAt(i, kLookPlace);
    vec2 dp = px.P - place.xy;
    if (place.z < 0.0 || dot(dp, dp) > place.z * place.z)
        return;
    vec4 frame = lookAt(i, kLookFrame);
    vec4 finish = lookAt(i, kLookFinish);
    vec2 amounts = unpackPair(abs(place.w));    // coverage scale, colour scale / 2
    vec2 meltShape = unpackPair(finish.y);  // melt, shape scale
    vec2 l = vec2(dot(frame.xy, dp), dot(frame.zw, dp));
    vec2 lf = vec2(l.x * finish.x, l.y);

    float m = 0.0, thick = 0.0;
    vec4 c = vec4(0.0);
    if (shapeCode == 0) {  // irregular chip
        float ph = finish.z;
        float th = satan(lf.y, lf.x);
        float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
        float r = length(lf);
        m = 1.0 - smoothstep(rr - 0.06, rr, r);
        thick = 0.35 * smoothstep(rr - 0.12 - lookAt(i, kLookLight).w, rr - 0.04, r);
        c = atlasPicture(i, lf);
    } else if (shapeCode == 1) {  // polygon of 3 to 5 sides, with a polished cut edge
        float ph = finish.z;
        float nn = 3.0 + floor(fract(0.37 * ph) * 3.0);
        float th = satan(lf.y, lf.x) + ph;
        float rp = cos(3.14159 / nn) / cos(mod(th, 6.28318 / nn) - 3.14159 / nn);
        float r = length(lf);
        m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
        thick = smoothstep(0.82 * rp - 0.1 - lookAt(i, kLookLight).w, 0.82 * rp - 0.02, r);
        c = atlasPicture(i, lf);
        c.rgb += 0.3 * thick * c.a;
    } else if (shapeCode == 2) {  // leaf with a midrib
        float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
        m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * (abs(lf.y) <= 1.0 ? 1.0 : 0.0);
        thick = 0.25 * smoothstep(w - 0.1, w - 0.02, abs(lf.x));
        c = atlasPicture(i, lf);
        c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
        c.rgb += vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * c.a;
    } else if (shapeCode == 3) {  // droplet: a little lit sphere stretched along its travel
        vec4 travel = lookAt(i, kLookTravel);
        vec2 q = vec2(dot(travel.xy, dp), dot(travel.zw, dp));
        m = 1.0 - smoothstep(0.85, 1.0, length(q));
        vec3 body = colourOf(finish);
        vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
        float fr = pow(1.0 - nd.z, 3.0);
        vec3 col = mix(body * 1.05 + 0.08, px.env + body * 0.6 + 0.25, fr) +
                   pow(max(dot(reflect(-kKeyLight, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0) * 1.6;
        c = vec4(col, 0.85 + 0.15 * fr);
    } else if (shapeCode == 4) {  // cloud of three rolling lobes
        vec2 lobe1 = unpackPair(finish.z) - 0.5, lobe2 = unpackPair(finish.w) - 0.5;
        m = 0.32 * (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(l - lobe1, l - lobe1)) +
                    0.6 * exp(-3.5 * dot(l - lobe2, l - lobe2)));
        c = vec4(cloudColour(texture(atlasTex, atlasAt(i, clamp(0.15 * l + 0.5, 0.02, 0.98)))), 1.0);
    } else if (shapeCode == 5) {  // star-shaped glint
        m = exp(-14.0 * dot(l, l)) +
            0.5 * (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y) + exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x));
        c = vec4(colourOf(finish), 1.0);
    } else if (shapeCode == 6) {  // spark streak: white-hot head, a tail that cools to red
        vec4 travel = lookAt(i, kLookTravel);
        vec2 q = vec2(dot(travel.xy, dp), dot(travel.zw, dp));  // along the travel in streak lengths
        float along = clamp(q.x, -1.0, 0.3);
        m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x));
        c = vec4(colourOf(finish), 1.0);
    } else if (shapeCode == 7) {  // grain
        m = 1.0 - smoothstep(0.7, 1.0, length(l));
        c = vec4(colourOf(finish), 1.0);
    } else {  // pixel square
        vec4 squeeze = lookAt(i, kLookTravel);
        vec2 lq = vec2(dot(squeeze.xy, dp), dot(squeeze.zw, dp)) / finish.z;
        float d = max(abs(lq.x), abs(lq.y));
        m = d <= 0.7 ? 1.0 : 0.0;
        thick = d >= 0.55 ? 0.4 : 0.0;
        c = texture(atlasTex, atlasAt(i, clamp(lq * 0.5 + 0.5, 0.02, 0.98)));
    }

    if (litShape) {
        vec4 light = lookAt(i, kLookLight);  // key light, floor light, highlight
        vec3 alb = unpm(c, vec3(0.5));
        vec3 col = alb * (light.x + px.env * 0.45 + px.floorLight * light.y);
        col = mix(col, col * 0.55, thick);  // the side faces are in shade
        col += light.z;
        c = vec4(min(col, 1.0) * c.a, c.a);
    }

    c.rgb *= amounts.y * 2.0;
    if (shapeCode == 4 || shapeCode == 5 || shapeCode == 6)  // a cloud's mass kept while it grows, twinkle
        m *= meltShape.y;
    if (shapeCode == 5)  // inverse-square halo
        m += 0.18 / (1.0 + dot(l, l) * 10.0);
    float endB = meltShape.x;
    float blob = exp(-dot(lf, lf) * 1.6) * 0.85;
    m = mix(m, min(m, blob) + blob * 0.35, endB) * (1.0 - 0.85 * endB) * amounts.x;
    if (m <= 0.001)
        return;

    bool front = place.w < 0.0;
    float emissive = emissiveOf(shapeCode);
    if (emissive > 0.0) {
        if (front)
            L.glowF += c.rgb * m * emissive;
        else
            L.glowB += c.rgb * m * emissive;
        c *= 1.0 - emissive;
    }
    c *= m;
    if (front)
        L.front = c + L.front * (1.0 - c.a);
    else
        L.back = c + L.back * (1.0 - c.a);
}

vec4 validPM(vec4 o, vec4 fallback)
{
    if (any(isnan(o)) || any(isinf(o)))
        o = fallback;
    o.a = clamp(o.a, 0.0, 1.0);
    return vec4(clamp(o.rgb, 0.0, o.a), o.a);
}

// The effect f between the two layers of pieces: it lies over everything behind it.
vec4 finishPixel(vec4 f, Layers L)
{
    vec4 gB = vec4(L.glowB, clamp(max(L.glowB.r, max(L.glowB.g, L.glowB.b)), 0.0, 1.0));
    vec4 gF = vec4(L.glowF, clamp(max(L.glowF.r, max(L.glowF.g, L.glowF.b)), 0.0, 1.0));
    vec4 behind = L.back + gB * (1.0 - L.back.a);
    behind = behind + vec4(0.0, 0.0, 0.0, L.shadow) * (1.0 - behind.a);
    vec4 res = f + behind * (1.0 - f.a);
    vec4 infront = L.front + gF * (1.0 - L.front.a);
    return validPM(infront + res * (1.0 - infront.a), f);
}
