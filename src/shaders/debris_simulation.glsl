// The debris simulation: one fragment per piece (i = gl_FragCoord.x) advances every piece by dt.
// Live pieces feel drag and gravity (solved exactly, so the path does not depend on the frame
// rate), turbulence, the body, the floor and the frame sides, tumble and age; dead pieces may be
// born on the moving outline of the body, where the effect is drawn. debrisStep() computes the
// whole new state; the program's main writes it out.
uniform sampler2D fxTex;     // this frame's effect output
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;   // rg body velocity (uv/s), ba spring displacement
uniform sampler2D fieldTex;  // r mask, g small blur, b large blur, a luma
uniform sampler2D motionTex; // r motion trail (read only with useMotion)
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
// The hash's first step for each seed term of the frame, fract(term x scale), in the order of the
// CPU's table (DebrisClock): seed and 0.7 seed on x; seed, 1.1 seed, 1.7 seed + 3, 2.3 seed and
// seed + 7 on y. The seed grows to about 6,000 within its cycle, far beyond what single precision
// could take through the hash's first step.
uniform float seedFract[7];
const int kSeedX = 0, kSeed07X = 1, kSeedY = 2, kSeed11Y = 3, kSeed17Plus3Y = 4, kSeed23Y = 5, kSeedPlus7Y = 6;
uniform float aspect;
uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;
uniform float mCollide;
uniform float mFloor;

struct Piece {
    vec2 pos, vel;
    float life, grav, ang, spin;
    float size, sd, spawned, lifeS;
    float z, vz, tilt, tspd;
};

// h21((x, seed term)) and h21((seed term, y)).
float hashWithSeedY(float x, int term) { return h21Mix(vec2(fract(x * kHashScale.x), seedFract[term])); }
float hashWithSeedX(int term, float y) { return h21Mix(vec2(seedFract[term], fract(y * kHashScale.y))); }

float largeBlur(vec2 p) { return texture(fieldTex, p).b; }

// Central differences of the large blur: it rises into the body, so its negative is the outward normal.
vec2 blurGradient(vec2 p)
{
    const float e = 0.004;
    return vec2(largeBlur(p + vec2(e, 0.0)) - largeBlur(p - vec2(e, 0.0)),
                largeBlur(p + vec2(0.0, e)) - largeBlur(p - vec2(0.0, e)));
}

float middleSize() { return 0.5 * (mSizeMin + mSizeMax); }

void collideWithBody(inout Piece q)
{
    vec4 fc = texture(fieldTex, q.pos);
    if (fc.r <= 0.5)
        return;
    vec2 gn = blurGradient(q.pos);
    vec2 gP = vec2(gn.x / aspect, gn.y);
    float gl = length(gP);
    if (gl <= 1e-6)
        return;
    vec2 n = -gP / gl;
    vec2 vP = vec2(q.vel.x * aspect, q.vel.y);
    vec2 bP = texture(physTex, q.pos).rg * 1.6;
    bP.x *= aspect;
    vec2 vr = vP - bP;
    float vn = dot(vr, n);
    if (vn < 0.0) {
        vec2 vt = vr - vn * n;
        float r = mRest * mCollide;
        float fr = mFric * mCollide;
        vr = -r * vn * n + vt * (1.0 - fr);
        q.spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;  // grazing hits make it tumble
        q.tspd += abs(vn) * 6.0 * fr;
        q.vel = vec2((bP + vr).x / aspect, (bP + vr).y);
    }
    float pen = max((fc.g - 0.5) * 0.03, 0.0) + 0.004;
    q.pos += vec2(n.x / aspect, n.y) * pen * mCollide;
}

void landOnFloor(inout Piece q)
{
    float fy = 0.03 + q.size * 0.5;
    if (q.pos.y >= fy)
        return;
    q.pos.y = fy;
    if (q.vel.y < 0.0) {
        q.vel.y = -q.vel.y * mRest;
        if (q.vel.y < 0.06)
            q.vel.y = 0.0;  // settled
        q.vel.x *= 1.0 - mFric * 0.7;
        q.spin *= 0.4;
        q.tspd *= 0.3;
    }
    q.vel.x *= exp(-dt * 6.0 * mFric);
    q.tilt = mix(q.tilt, floor(q.tilt / 3.14159 + 0.5) * 3.14159, 0.25);  // lies down flat
}

void bounceOffSides(inout Piece q)
{
    if (q.pos.x < 0.0 && q.vel.x < 0.0) {
        q.pos.x = 0.0;
        q.vel.x = -q.vel.x * mRest;
    }
    if (q.pos.x > 1.0 && q.vel.x > 0.0) {
        q.pos.x = 1.0;
        q.vel.x = -q.vel.x * mRest;
    }
}

void advanceLive(inout Piece q, float fi)
{
    // Bigger pieces are heavier for their area and fall clearly faster.
    float tau = mTau * clamp(q.size / max(middleSize(), 1e-4), 0.35, 2.8);
    float k = exp(-dt / tau);
    vec2 gv = vec2(0.0, -q.grav) * tau;  // terminal velocity
    vec2 vOld = q.vel;
    q.vel = gv + (vOld - gv) * k;
    q.vel += (vec2(hashWithSeedY(fi, kSeedY), hashWithSeedX(kSeedX, fi + 5.0)) - 0.5) * mTurb * vec2(1.0 / aspect, 1.0) *
             sqrt(dt) * 4.0;
    q.pos += gv * dt + (vOld - gv) * tau * (1.0 - k);

    if (mCollide > 0.0 && (1.0 - q.life) * mLife > 0.08 && abs(q.z) < 0.28)
        collideWithBody(q);
    if (mFloor > 0.5 && mCollide > 0.0 && q.grav > 0.05)
        landOnFloor(q);
    if (mCollide > 0.0)
        bounceOffSides(q);

    q.vz *= k;
    q.z = clamp(q.z + q.vz * dt, -1.1, 3.0);
    q.ang += q.spin * dt;
    q.spin *= exp(-dt / 1.5);
    q.tilt += q.tspd * dt;
    q.tspd *= exp(-dt / 2.0);
    q.life -= dt / (mLife * q.lifeS);
    if (q.pos.x < -0.2 || q.pos.x > 1.2 || q.pos.y < -0.2 || q.pos.y > 1.35)
        q.life = 0.0;
}

void bear(inout Piece q, float fi, vec2 c, vec2 bv, float spd, vec2 nout, bool drip)
{
    vec4 hh = vec4(hashWithSeedY(fi, kSeedPlus7Y), hashWithSeedY(fi + 9.0, kSeedY), hashWithSeedX(kSeedX, fi * 3.0),
                   hashWithSeedX(kSeed07X, fi + 11.0));
    float strong = smoothstep(0.15, 1.2, spd);  // from a gentle to a violent move
    vec2 inherited = bv * mInherit * inertia;
    q.pos = c;
    q.vel = drip ? vec2(0.0, -0.05)
                 : inherited + nout * (mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong)) * vec2(1.0 / aspect, 1.0) * inertia +
                       (hh.xy - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
    q.z = 0.0;
    q.vz = drip ? 0.0 : (hh.w - 0.5) * 2.0 * (mPop * 1.8 + 0.15) * (0.4 + strong) * inertia;
    q.life = 1.0;
    q.grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
    q.ang = 0.0;
    q.spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
    q.tilt = 0.0;
    q.tspd = (hh.z - 0.5) * 2.0 * (mSpin * 1.2 + 0.4) * (0.4 + strong);

    float sMid = middleSize();
    float sizeTarget = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
    q.size = mix(sMid, sizeTarget, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z);
    q.size *= exp((hh.w - 0.5) * 1.9);  // tiny bits and a few big chunks
    q.size = clamp(q.size, mSizeMin * 0.4, mSizeMax * 2.0);
    float massK = clamp(q.size / max(sMid, 1e-4), 0.4, 2.5);
    if (!drip)  // light pieces are flung harder, heavy ones lag
        q.vel = (q.vel - inherited) / sqrt(massK) + inherited * (0.7 + 0.6 * fract(hh.y * 5.3));
    q.lifeS = 0.6 + 0.8 * fract(hh.x * 7.31 + hh.w);
    q.sd = hh.x * 97.0;
    q.spawned = 1.0;
}

void trySpawn(inout Piece q, float fi)
{
    if (hashWithSeedY(fi, kSeedY) >= min(amount * 0.6 * mSpawn, 0.95))
        return;
    for (int k = 0; k < 24; ++k) {
        float fk = float(k);
        vec2 c = vec2(hashWithSeedY(fi * 1.37 + fk, kSeed11Y), hashWithSeedY(fk * 2.11 + fi, kSeed17Plus3Y));
        vec2 bv = texture(physTex, c).rg * 1.6;
        float spd = length(bv * vec2(aspect, 1.0));
        float edge = 1.0 - abs(texture(fieldTex, c).b - 0.5) * 2.0;  // 1 on the body's outline
        float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
        if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6)
            continue;
        vec2 gn = blurGradient(c);
        float gl = length(gn);
        vec2 nout = gl > 1e-5 ? -gn / gl : vec2(0.0);
        bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;  // a calm, downward-facing edge
        if (spd < 0.15 && !drip)
            continue;
        if (drip && hashWithSeedY(fi + 3.0, kSeed23Y) > 0.25)
            continue;
        bear(q, fi, c, bv, spd, nout, drip);
        break;
    }
}

Piece debrisStep()
{
    int i = int(gl_FragCoord.x);
    float fi = float(i);
    vec4 a = pieceState(s0Tex, i), b = pieceState(s1Tex, i), c = pieceState(s2Tex, i), d = pieceState(s3Tex, i);
    Piece q = Piece(a.xy, a.zw, b.x, b.y, b.z, b.w, c.x, c.y, 0.0, c.w > 0.1 ? c.w : 1.0, d.x, d.y, d.z, d.w);
    if (q.life > 0.0)
        advanceLive(q, fi);
    else
        trySpawn(q, fi);
    return q;
}

vec4 stageOut(Piece q, int s)
{
    return s == 0 ? vec4(q.pos, q.vel)
         : s == 1 ? vec4(max(q.life, 0.0), q.grav, q.ang, q.spin)
         : s == 2 ? vec4(q.size, q.sd, q.spawned, q.lifeS)
                  : vec4(q.z, q.vz, q.tilt, q.tspd);
}
