// The debris render in its direct form, the yardstick of the block's render: every piece over every
// pixel, each computed from its state as written in the description of the render pass, with no
// reach test at all. Two points differ from the first written form, as the block does: a cloud's
// colour fades smoothly into grey where its captured square was transparent (cloudColour), and the
// Digital flicker's hash takes its step's first fraction exactly from the clock (flickerFract).
uniform sampler2D fxTex;     // the effect target
uniform sampler2D atlasTex;  // a 32 x 32 tile of the effect's picture per piece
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
uniform float flickerFract;
uniform vec4 viewRect;
out vec4 fragColor;

#define shapeCode mShape

const vec3 kKeyLight = vec3(-0.4472, 0.6202, 0.6202);

vec3 unpm(vec4 c, vec3 dflt) { return c.a > 1e-3 ? c.rgb / c.a : dflt; }
const float kCloudOpaque = 0.6;
vec3 cloudColour(vec4 t) { return t.a >= kCloudOpaque ? t.rgb / t.a : t.rgb / kCloudOpaque + vec3(0.5) * (1.0 - t.a / kCloudOpaque); }
// atan that is defined at the origin on every driver.
float satan(float y, float x) { return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x); }

// Where piece i appears: its projected centre, velocity and size.
struct Projection {
    vec2 cp, vP;
    float spd, sz0, persp;
};

Projection projectPiece(vec4 s0, vec4 s2, vec4 s3)
{
    Projection p;
    vec2 C = vec2(aspect * 0.5, 0.5);
    p.persp = 2.0 / max(2.0 + s3.x, 0.35);
    p.cp = C + (vec2(s0.x * aspect, s0.y) - C) * p.persp;
    p.vP = vec2(s0.z * aspect, s0.w) * p.persp;
    p.spd = length(p.vP);
    p.sz0 = s2.x * p.persp;
    return p;
}

// The melt of the last half of life, from 0 to 1.
float meltOf(float life) { return 1.0 - smoothstep(0.0, 0.5, life); }
// A piece's half-extent now: grown over its life, swollen by the melt.
float sizeNow(Projection pr, float life) { return pr.sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * meltOf(life)); }

// Pieces lower than 0.23 cast a soft contact shadow on the floor band.
bool castsFloorShadow(vec4 s0) { return s0.y - 0.03 < 0.2; }
float shadowSpread(float sz0) { return max(sz0 * sz0 * 2.0, 1e-6); }

// What every piece at one pixel shares: its place, and the effect's light around it.
struct Pixel {
    vec2 uv, P;
    vec3 env;          // bounce light from the surrounding effect
    vec4 floorColour;  // the effect just above the floor, straight below the pixel
};

Pixel pixelAt(vec2 uv)
{
    Pixel px;
    px.uv = uv;
    px.P = vec2(uv.x * aspect, uv.y);
    vec4 envS = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0)) +
                texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05));
    px.env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);
    px.floorColour = texture(fxTex, vec2(uv.x, 0.04));
    return px;
}

struct Layers {
    vec4 front, back;
    vec3 glowF, glowB;
    float shadow;
};

vec2 atlasAt(int i, vec2 within) { return (vec2(float(i % 12), float(i / 12)) + within) / vec2(12.0, 8.0); }
vec4 atlasPicture(int i, vec2 lf) { return texture(atlasTex, atlasAt(i, clamp(lf * 0.5 + 0.5, 0.02, 0.98))); }
vec4 tileColour(int i) { return texture(atlasTex, atlasAt(i, vec2(0.5))); }

void addPiece(int i, Pixel px, inout Layers L)
{
    vec4 S0 = pieceState(s0Tex, i), S2 = pieceState(s2Tex, i), S3 = pieceState(s3Tex, i);
    Projection pr = projectPiece(S0, S2, S3);
    vec2 dp0 = px.P - pr.cp;

    float hgt = S0.y - 0.03;
    if (castsFloorShadow(S0) && px.uv.y < 0.08) {
        vec2 sp = vec2(px.P.x - pr.cp.x, (px.P.y - 0.03) * 5.0);
        float life1 = pieceState(s1Tex, i).x;
        L.shadow = max(L.shadow, exp(-dot(sp, sp) / shadowSpread(pr.sz0)) * exp(-max(hgt, 0.0) * 12.0) *
                                     step(0.001, life1) * 0.5);
    }
    vec4 S1 = pieceState(s1Tex, i);
    if (S1.x <= 0.0)
        return;

    float age = (1.0 - S1.x) * mLife;
    float ph = S2.y;
    float endB = meltOf(S1.x);
    float sz = sizeNow(pr, S1.x);
    vec2 dp = dp0 - vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * pr.persp;
    // One frame of shutter squeezes the footprint along the travel, so the piece looks stretched.
    float blurLen = pr.spd * lastDt * 0.5 / max(sz, 1e-4);
    if (pr.spd > 1e-4 && shapeCode != 3 && shapeCode != 6) {
        vec2 e = pr.vP / pr.spd;
        dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
    }
    if (mQuant > 0.5) {
        float q = max(sz, 0.004);
        dp = px.P - (floor(pr.cp / q) + 0.5) * q;
    }

    float ang = S1.z + (mFlutW > 0.0 ? 0.7 * sin(mFlutW * age + ph * 1.3) : 0.0);
    float tilt = S3.z + (mFlutW > 0.0 ? 0.9 * sin(mFlutW * 0.7 * age + ph) : 0.0);
    float ct = cos(tilt);
    float fore = max(abs(ct), shapeCode == 2 ? 0.38 : 0.2);  // leaves glide mostly face-on
    float ca = cos(ang), sa = sin(ang);
    vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / max(sz, 1e-4);
    vec2 lf = vec2(l.x / fore, l.y);
    vec3 n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), ct));
    float dif = abs(dot(n, kKeyLight));  // lit on both faces
    float backside = ct < 0.0 ? 0.62 : 1.0;

    float m = 0.0, emissive = 0.0, thick = 0.0;
    vec4 c = vec4(0.0);
    if (shapeCode == 0) {  // irregular chip
        float th = satan(lf.y, lf.x);
        float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
        float r = length(lf);
        m = 1.0 - smoothstep(rr - 0.06, rr, r);
        thick = 0.35 * smoothstep(rr - 0.12 - 0.25 * (1.0 - fore), rr - 0.04, r);
        c = atlasPicture(i, lf);
    } else if (shapeCode == 1) {  // polygon of 3 to 5 sides, with a polished cut edge
        float nn = 3.0 + floor(fract(0.37 * ph) * 3.0);
        float th = satan(lf.y, lf.x) + ph;
        float rp = cos(3.14159 / nn) / cos(mod(th, 6.28318 / nn) - 3.14159 / nn);
        float r = length(lf);
        m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
        thick = smoothstep(0.82 * rp - 0.1 - 0.35 * (1.0 - fore), 0.82 * rp - 0.02, r);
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
        vec2 e = pr.spd > 1e-4 ? pr.vP / pr.spd : vec2(0.0, -1.0);
        vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / max(sz, 1e-4);
        q.x /= 1.0 + mStretch * pr.spd * 8.0 + blurLen;
        m = 1.0 - smoothstep(0.85, 1.0, length(q));
        vec3 body = unpm(tileColour(i), vec3(0.6));
        vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
        float fr = pow(1.0 - nd.z, 3.0);
        vec3 col = mix(body * 1.05 + 0.08, px.env + body * 0.6 + 0.25, fr) +
                   pow(max(dot(reflect(-kKeyLight, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0) * 1.6;
        c = vec4(col, 0.85 + 0.15 * fr);
        n = nd;
        dif = 1.0;
        backside = 1.0;
    } else if (shapeCode == 4) {  // cloud of three rolling lobes
        float rot = age * (0.6 + 0.4 * fract(ph));
        vec2 o1 = 0.45 * vec2(cos(ph + rot), sin(ph + rot));
        vec2 o2 = 0.4 * vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot));
        m = 0.32 * (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(l - o1, l - o1)) + 0.6 * exp(-3.5 * dot(l - o2, l - o2)));
        c = vec4(cloudColour(texture(atlasTex, atlasAt(i, clamp(0.15 * l + 0.5, 0.02, 0.98)))), 1.0);
        emissive = mAdditive;
    } else if (shapeCode == 5) {  // star-shaped glint
        float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + 5.0 * ph);
        m = (exp(-14.0 * dot(l, l)) +
             0.5 * (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y) + exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x))) *
            mix(1.0, tw, mTwinkle);
        c = vec4(1.6 * mix(unpm(tileColour(i), vec3(1.0)), vec3(1.0), 0.35), 1.0);
        emissive = 1.0;
    } else if (shapeCode == 6) {  // spark streak: white-hot head, a tail that cools to red
        vec2 e = pr.spd > 1e-4 ? pr.vP / pr.spd : vec2(0.0, 1.0);
        vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / max(sz, 1e-4);
        float len = 1.0 + mStretch * pr.spd * 14.0 + blurLen;
        float along = clamp(q.x / len, -1.0, 0.3);
        m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len)) *
            mix(1.0, 0.7 + 0.3 * sin(30.0 * ptime + 7.0 * ph), mTwinkle);
        float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
        c = vec4(mix(1.8 * mix(unpm(tileColour(i), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4),
                     vec3(1.0, 0.35, 0.08), 0.6 * cool),
                 1.0);
        emissive = 1.0;
    } else if (shapeCode == 7) {  // grain
        m = 1.0 - smoothstep(0.7, 1.0, length(l));
        c = vec4(unpm(tileColour(i), vec3(0.7)) * (0.8 + 0.4 * h21(vec2(float(i), 3.0))), 1.0);
    } else {  // pixel square that flickers in steps of 1/15 s
        if (h21Mix(vec2(fract(float(i) * kHashScale.x), flickerFract)) < 0.18)
            return;
        vec2 lq = dp / max(sz, 1e-4);
        float d = max(abs(lq.x), abs(lq.y));
        m = d <= 0.7 ? 1.0 : 0.0;
        thick = d >= 0.55 ? 0.4 : 0.0;
        c = texture(atlasTex, atlasAt(i, clamp(lq * 0.5 + 0.5, 0.02, 0.98)));
    }

    if (emissive < 0.5 && shapeCode != 3) {
        vec3 alb = unpm(c, vec3(0.5));
        float nearFloor = exp(-max(S0.y - 0.03, 0.0) * 10.0);
        vec3 fb = unpm(px.floorColour, px.env) * 0.25 * nearFloor;
        vec3 col = alb * (0.34 + 0.8 * dif) * backside + px.env * alb * 0.45 + fb * alb;
        col = mix(col, col * 0.55, thick);  // the side faces are in shade
        if (shapeCode == 1 || shapeCode == 8)
            col += pow(max(dot(reflect(-kKeyLight, n), vec3(0.0, 0.0, 1.0)), 0.0), 40.0) * 0.8;
        c = vec4(min(col, 1.0) * c.a, c.a);
    }

    c.rgb *= 0.72 + 0.56 * fract(ph * 3.17);
    if (shapeCode == 4)  // gas keeps its mass while it grows
        m /= (1.0 + mExpand * (1.0 - S1.x)) * (1.0 + mExpand * (1.0 - S1.x));
    if (shapeCode == 5)
        m += 0.18 / (1.0 + dot(l, l) * 10.0);
    float blob = exp(-dot(lf, lf) * 1.6) * 0.85;
    m = mix(m, min(m, blob) + blob * 0.35, endB) * (1.0 - 0.85 * endB);
    float dz = S3.x;
    float dof = clamp(abs(dz) * 0.35, 0.0, 0.6);
    m *= 1.0 - dof * 0.35;
    if (dz > 0.0)
        c.rgb *= 1.0 - clamp(dz * 0.18, 0.0, 0.45);  // far pieces are hazier and dimmer
    m *= smoothstep(0.0, 0.3, S1.x) / (1.0 + blurLen * 0.3);
    if (m <= 0.001)
        return;

    bool front = dz < -0.05;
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

void main()
{
    Pixel px = pixelAt((gl_FragCoord.xy - viewRect.xy) / viewRect.zw);
    Layers L = Layers(vec4(0.0), vec4(0.0), vec3(0.0), vec3(0.0), 0.0);
    for (int i = 0; i < 96; ++i)
        addPiece(i, px, L);
    fragColor = finishPixel(texture(fxTex, px.uv), L);
}
