// The debris simulation on real GL, driven through the debris block on synthetic fields: spawning,
// the exact drag and gravity, the body, floor and side rules, and that the one-draw simulation
// writes exactly what four separate stage draws would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "DebrisTestSupport.h"
#include "debris/DebrisSimulation.h"
#include "glsl/Embedded.h"

using namespace debristest;

namespace {

// Material preset indices as passed to debris::preset and restart.
constexpr int kFragment = 0, kWater = 3, kViscous = 4, kLight = 6, kSandDust = 8, kDigital = 9;

// A live piece at full life, with a life factor of 1, size 0.01 and the remaining fields left at
// PieceState's defaults. The size 0.01 gives the drag time tau that the closed forms below use.
Piece restingPiece(float x, float y)
{
    Piece p;
    p.px = x;
    p.py = y;
    p.life = 1.0f;
    p.lifeS = 1.0f;
    p.size = 0.01f;
    return p;
}

class DebrisSimulation : public DebrisTest {
protected:
    // One piece (index 0) in an otherwise dead state.
    void place(const Piece& piece)
    {
        // Writes the whole state, so whatever earlier frames left in the other pieces is replaced
        // by default records.
        Pieces all(debris::kPieces);
        all[0] = piece;
        writePieces(block_.targets(), all);
    }
    Piece first() { return pieces()[0]; }
};

}  // namespace

// The seed repeats every 9,973 frames and grows through the cycle; late in it the random choices
// must be as varied as at its start: as many pieces try to spawn, every piece gets its turns, and
// births land on as many different points.
TEST_F(DebrisSimulation, SpawnsStayAsFrequentAndVariedLateInTheSeedCycle)
{
    constexpr int kFrames = 300;
    constexpr float kProbability = 0.21f;  // Debris 0.35, spawn rate 1
    // The second run starts 301 frames before the period ends, so its last frame is kSeedPeriod -
    // 2 and the run never wraps.
    for (const unsigned firstFrame : {0u, debris::DebrisClock::kSeedPeriod - kFrames - 1}) {
        SCOPED_TRACE(firstFrame);
        restart(kFragment, 0.35f);
        paint(movingOutlineEverywhere);  // every candidate passes: a gated piece is born at once
        block_.clock().restart(firstFrame, 0.0f);
        int births = 0;
        std::set<std::pair<float, float>> birthPoints;
        std::vector<int> turns(debris::kPieces, 0);
        for (int frame = 0; frame < kFrames; ++frame) {
            // Every piece is reset to dead before each step, so each piece is a spawn candidate on
            // every frame and each birth is counted once.
            writePieces(block_.targets(), Pieces(debris::kPieces));
            step();
            const Pieces now = pieces();
            for (int i = 0; i < debris::kPieces; ++i) {
                // spawned == 1 marks a piece born in this step.
                if (now[static_cast<size_t>(i)].spawned != 1.0f)
                    continue;
                ++births;
                ++turns[static_cast<size_t>(i)];
                birthPoints.insert({now[static_cast<size_t>(i)].px, now[static_cast<size_t>(i)].py});
            }
        }
        // There are 300 x kPieces trials, and the birth rate must stay within 0.02 of 0.21.
        EXPECT_NEAR(births / float(kFrames * debris::kPieces), kProbability, 0.02f);
        EXPECT_EQ(std::count(turns.begin(), turns.end(), 0), 0) << "pieces that never spawn";
        // At least 97% of all births must land on distinct points, so repeated hash values would
        // show up here.
        EXPECT_GT(birthPoints.size(), births * 0.97) << "distinct birth points of " << births;
    }
}

TEST_F(DebrisSimulation, DeadPiecesTryToSpawnWithTheCappedProbability)
{
    struct Case {
        const char* what;
        int preset;
        float amount, probability;
    } const cases[] = {
        {"Debris 0.35, spawn rate 1", kFragment, 0.35f, 0.21f},
        {"Debris 0.35, spawn rate 3", kSandDust, 0.35f, 0.63f},
        {"Debris 1, spawn rate 2.2: the cap", kWater, 1.0f, 0.95f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart(c.preset, c.amount);
        paint(movingOutlineEverywhere);
        step();
        const debris::DebrisClock& clock = block_.clock();
        int expected = 0, born = 0;
        const Pieces now = pieces();
        for (int i = 0; i < debris::kPieces; ++i) {
            const Piece& p = now[static_cast<size_t>(i)];
            // Piece i draws its spawn decision from the hash of i with the clock's kSeedY term,
            // and spawns when that value is below the probability.
            const float h = h21WithSeedY(static_cast<float>(i), kSeedY, clock);
            born += p.life > 0;
            // Near the threshold, CPU and GPU float rounding can decide differently, so whatever
            // the GPU chose is accepted.
            if (std::abs(h - c.probability) < 1e-3f) {
                expected += p.life > 0;  // too close to call in float
                continue;
            }
            const bool spawns = h < c.probability;
            expected += spawns;
            ASSERT_EQ(p.life > 0, spawns) << "piece " << i;
            if (!spawns) {
                EXPECT_EQ(p.spawned, 0.0f);
                EXPECT_EQ(p.lifeS, 1.0f) << "an unused lifetime reads as 1";
                continue;
            }
            // Every candidate passes, so the first one is taken.
            const float fi = static_cast<float>(i);
            // The birth point comes from two other seed terms, with x hashed from i x 1.37 and y
            // from i.
            EXPECT_NEAR(p.px, h21WithSeedY(fi * 1.37f, kSeed11Y, clock), 1e-3f) << "piece " << i;
            EXPECT_NEAR(p.py, h21WithSeedY(fi, kSeed17Plus3Y, clock), 1e-3f) << "piece " << i;
            EXPECT_EQ(p.life, 1.0f);
            EXPECT_EQ(p.spawned, 1.0f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_GE(p.lifeS, 0.6f);
            EXPECT_LE(p.lifeS, 1.4f);
            const debris::MaterialPreset& m = debris::preset(c.preset);
            // The size may range from 0.4 x the material's smallest size to 2 x its largest, with
            // 1e-7 slack for float rounding.
            EXPECT_GE(p.size, m.mSizeMin * 0.4f - 1e-7f);
            EXPECT_LE(p.size, m.mSizeMax * 2.0f + 1e-7f);
        }
        EXPECT_EQ(born, expected);
        // The count is checked against its expected mean of probability x kPieces, within 15.
        EXPECT_NEAR(born, c.probability * debris::kPieces, 15);
    }
}

TEST_F(DebrisSimulation, AStillBodySpawnsOnlyDripsAndOnlyFromItsUnderside)
{
    // The body is centred at (0.5, 0.55) with radius 0.2 and has no velocity, so only drips can
    // break off.
    const Body still{0.5f, 0.55f, 0.2f, 0.0f, 0.0f};
    for (int preset : {kDigital, kFragment, kWater, kViscous}) {
        SCOPED_TRACE(preset);
        restart(preset);
        paintBody(still);
        int born = 0;
        for (int frame = 0; frame < 90; ++frame) {
            step();
            for (const Piece& p : pieces()) {
                if (p.spawned != 1.0f)
                    continue;
                ++born;
                EXPECT_EQ(p.vx, 0.0f);
                // Drips start with this fixed downward velocity and no sideways or depth motion.
                EXPECT_EQ(p.vy, -0.05f);
                EXPECT_EQ(p.vz, 0.0f);
                // The outward normal points down by more than 0.55: the lower part of the outline.
                const float dy = p.py - still.cy, dx = (p.px - still.cx) * kAspect;
                // The vertical component of the unit direction from the centre must be below -0.4,
                // so the birth point lies on the underside.
                EXPECT_LT(dy / std::hypot(dx, dy), -0.4f) << p.px << "," << p.py;
            }
        }
        // Over 90 frames, presets with mDrip > 0 must drip more than 3 times, and every other
        // preset must spawn nothing.
        if (debris::preset(preset).mDrip > 0)
            EXPECT_GT(born, 3) << "drips";
        else
            EXPECT_EQ(born, 0);
    }
}

TEST_F(DebrisSimulation, NothingBreaksOffWhereTheEffectIsFaint)
{
    struct Case {
        float alpha;
        bool spawns;
    } const cases[] = {{0.58f, false}, {0.62f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        restart(kDigital);
        fillEffect(c.alpha, c.alpha, c.alpha, c.alpha);
        paintBody({0.4f, 0.5f, 0.2f, 1.0f, 0.0f});
        int live = 0;
        for (int frame = 0; frame < 20; ++frame) {
            step();
            // The peak count over 20 frames is taken, so a piece that is born and dies early still
            // counts.
            live = std::max(live, livePieces(pieces()));
        }
        EXPECT_EQ(live > 0, c.spawns) << live;
    }
}

// Drag and gravity are solved exactly: the path does not depend on the frame rate.
TEST_F(DebrisSimulation, AFreePieceFollowsTheSamePathAtAnyFrameRate)
{
    Piece thrown = restingPiece(0.3f, 0.7f);
    thrown.vx = 0.2f;
    thrown.vy = 0.5f;
    thrown.grav = 3.0f;
    Pieces after[2];
    const float intervals[2] = {1.0f / 60.0f, 1.0f / 30.0f};
    for (int run = 0; run < 2; ++run) {
        // An amount of 0.0011 is just above the 0.001 at which debris is off, so the block runs
        // and almost nothing spawns.
        restart(kDigital, 0.0011f);
        place(thrown);
        in_.dt = intervals[run];
        // Twelve frames of 1/60 s and six frames of 1/30 s both cover exactly 0.2 s.
        steps(run == 0 ? 12 : 6);
        after[run] = pieces();
    }
    const Piece& a = after[0][0];
    const Piece& b = after[1][0];
    EXPECT_NEAR(a.px, b.px, 1e-5f);
    EXPECT_NEAR(a.py, b.py, 1e-5f);
    EXPECT_NEAR(a.vx, b.vx, 1e-5f);
    EXPECT_NEAR(a.vy, b.vy, 1e-5f);
    EXPECT_NEAR(a.life, b.life, 1e-5f);

    // The closed form after 0.2 s: tau from the size, terminal velocity gravity x tau.
    const double tau = 0.6 * std::clamp(0.01 / 0.014, 0.35, 2.8), k = std::exp(-0.2 / tau), gv = -3.0 * tau;
    EXPECT_NEAR(a.vx, 0.2 * k, 1e-5);
    EXPECT_NEAR(a.vy, gv + (0.5 - gv) * k, 1e-5);
    EXPECT_NEAR(a.px, 0.3 + 0.2 * tau * (1 - k), 1e-5);
    EXPECT_NEAR(a.py, 0.7 + gv * 0.2 + (0.5 - gv) * tau * (1 - k), 1e-5);
    // Digital's lifetime is 1.2 s, so after 0.2 s the life is 1 - 0.2/1.2 = 0.833.
    EXPECT_NEAR(a.life, 1.0 - 0.2 / 1.2, 1e-5);
}

// Every piece lives its own time: its life factor stretches or shortens the material's lifetime,
// and a factor of 0.1 or less (never set) counts as 1.
TEST_F(DebrisSimulation, APiecesLifeFactorSetsHowLongItLives)
{
    const float kDigitalLife = 1.2f;
    for (const float factor : {0.6f, 1.4f, 0.05f}) {
        SCOPED_TRACE(factor);
        restart(kDigital, 0.0011f);
        Piece p = restingPiece(0.5f, 0.7f);
        p.lifeS = factor;
        place(p);
        steps(12);  // 0.2 s
        // Worked numbers: a factor of 0.6 lives 0.72 s, giving life 0.722; 1.4 lives 1.68 s,
        // giving 0.881; 0.05 falls back to 1.2 s, giving 0.833.
        const float lived = factor > 0.1f ? kDigitalLife * factor : kDigitalLife;
        EXPECT_NEAR(first().life, 1.0f - 0.2f / lived, 1e-5f);
    }
}

TEST_F(DebrisSimulation, FloorSidesAndFallingThrough)
{
    const float kTau = 0.6f * (0.01f / 0.014f);  // Digital at size 0.01
    // The per-frame drag factor, with tau = 0.4286: k = exp(-0.01667/0.4286) = 0.962.
    const float k = std::exp(-(1.0f / 60.0f) / kTau);
    // Moving right at 1 uv/s from 0.995, the piece crosses the right side within one frame.
    Piece toTheSide = restingPiece(0.995f, 0.6f);
    toTheSide.vx = 1.0f;
    Piece toTheLeft = restingPiece(0.005f, 0.6f);
    toTheLeft.vx = -1.0f;
    // Already 0.19 past the right side. One drag-solved frame moves it about 0.016 further, to
    // about 1.206, beyond the 0.2 margin.
    Piece pastTheEdge = restingPiece(1.19f, 0.6f);
    pastTheEdge.vx = 1.0f;
    // The piece starts just above the floor and falls fast.
    Piece falling = restingPiece(0.5f, 0.045f);
    falling.vy = -1.0f;
    falling.grav = 3.0f;
    Piece drifting = falling;  // gentle-drift gravity: no floor
    drifting.grav = 0.04f;
    // Starts just above the floor, which sits at 0.035 for size 0.01, and is slow enough to
    // settle.
    Piece landing = restingPiece(0.5f, 0.036f);
    landing.vy = -0.15f;
    landing.grav = 3.0f;
    landing.tilt = 2.5f;

    struct Case {
        const char* what;
        int preset;
        float collide, ground;
        Piece start;
        int frames;
        std::function<void(const Piece&)> check;
    } const cases[] = {
        {"a side bounces the piece back", kDigital, 1.0f, 1.0f, toTheSide, 1,
         [&](const Piece& p) {
             EXPECT_EQ(p.px, 1.0f);
             // A bounce leaves 0.3 of the velocity after drag: -1 x 0.962 x 0.3 = -0.289.
             EXPECT_NEAR(p.vx, -1.0f * k * 0.3f, 1e-5f);
         }},
        {"the left side bounces a piece back too", kDigital, 1.0f, 1.0f, toTheLeft, 1,
         [&](const Piece& p) {
             EXPECT_EQ(p.px, 0.0f);
             EXPECT_NEAR(p.vx, 1.0f * k * 0.3f, 1e-5f);
         }},
        {"with Collide 0 a piece leaving by more than 0.2 dies", kDigital, 0.0f, 1.0f, pastTheEdge, 1,
         [](const Piece& p) { EXPECT_EQ(p.life, 0.0f); }},
        {"with Collide on, the side catches it first", kDigital, 1.0f, 1.0f, pastTheEdge, 1,
         [](const Piece& p) {
             EXPECT_EQ(p.px, 1.0f);
             EXPECT_GT(p.life, 0.0f);
         }},
        {"Light passes the sides", kLight, 1.0f, 1.0f, pastTheEdge, 1, [](const Piece& p) { EXPECT_EQ(p.life, 0.0f); }},
        {"the floor bounces a fast piece", kDigital, 1.0f, 1.0f, falling, 1,
         [](const Piece& p) {
             // The floor sits at 0.03 plus half the piece's size.
             EXPECT_EQ(p.py, 0.03f + 0.01f * 0.5f);
             EXPECT_GT(p.vy, 0.2f);
         }},
        {"Ground 0.5 lets it fall through and die", kDigital, 1.0f, 0.5f, falling, 40,
         [](const Piece& p) { EXPECT_EQ(p.life, 0.0f); }},
        {"Light falls through the floor", kLight, 1.0f, 1.0f, falling, 40, [](const Piece& p) { EXPECT_EQ(p.life, 0.0f); }},
        {"Collide 0 has no floor either", kDigital, 0.0f, 1.0f, falling, 40, [](const Piece& p) { EXPECT_EQ(p.life, 0.0f); }},
        {"gravity of 0.05 or less ignores the floor", kFragment, 1.0f, 1.0f, drifting, 1,
         [](const Piece& p) { EXPECT_LT(p.py, 0.035f); }},
        {"a slow landing settles and the piece starts to lie flat", kDigital, 1.0f, 1.0f, landing, 1,
         [](const Piece& p) {
             EXPECT_EQ(p.py, 0.035f);
             EXPECT_EQ(p.vy, 0.0f);
             // A settled piece turns a quarter of the way from its tilt toward pi in the frame.
             EXPECT_NEAR(p.tilt, 2.5f + (3.14159f - 2.5f) * 0.25f, 1e-5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart(c.preset, 0.0011f);  // debris runs, but hardly a piece spawns
        // Empty fields: no body to collide with and nothing to spawn from.
        paint([](float, float) { return FieldSample{}; });
        in_.collide = c.collide;
        in_.ground = c.ground;
        place(c.start);
        steps(c.frames);
        c.check(first());
    }
}

TEST_F(DebrisSimulation, ALandingSettlesWhenItsReboundIsBelowTheThreshold)
{
    // Restitution 0.3: after the frame's drag these reach the floor at about 0.165 and 0.222 uv/s
    // and rebound at about 0.049 and 0.067.
    struct Case {
        float speed;
        bool settles;
    } const cases[] = {{0.17f, true}, {0.23f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        restart(kDigital, 0.0011f);
        // 0.0001 above the floor of 0.035, so the piece reaches the floor within the frame.
        Piece p = restingPiece(0.5f, 0.0351f);
        p.vy = -c.speed;
        p.grav = 0.06f;  // just enough for the floor to count
        place(p);
        step();
        const Piece after = first();
        EXPECT_EQ(after.py, 0.035f);
        // Settling zeroes the vertical velocity; a rebound keeps it non-zero.
        EXPECT_EQ(after.vy == 0.0f, c.settles) << after.vy;
    }
}

TEST_F(DebrisSimulation, PiecesBounceOffTheBody)
{
    // Unlike restart, start does not release the block first.
    start(kDigital, 0.0011f);
    paintBody({0.5f, 0.5f, 0.2f, 0.0f, 0.0f});
    // Old enough to collide, flying into the body's left side.
    Piece p = restingPiece(0.5f - 0.21f / kAspect, 0.5f);
    p.vx = 1.0f;
    p.life = 0.5f;
    place(p);
    steps(3);
    const Piece after = first();
    EXPECT_LT(after.vx, 0.0f) << "thrown back";
    // It must end up more than 0.19 frame heights left of the centre, which is outside the outline
    // again.
    EXPECT_LT(after.px, 0.5f - 0.19f / kAspect) << "pushed out of the body";
}

TEST_F(DebrisSimulation, OneDrawAgreesExactlyWithFourStageDraws)
{
    // Runs the same debrisStep and writes only the record part chosen by the stage uniform. The
    // float is mapped to the stage number by halfway thresholds, so rounding cannot pick the wrong
    // stage.
    const std::string fourDrawMain = R"(
uniform float stage;
out vec4 fragColor;
void main()
{
    Piece q = debrisStep();
    fragColor = stageOut(q, stage < 0.5 ? 0 : stage < 1.5 ? 1 : stage < 2.5 ? 2 : 3);
}
)";
    ffglex::Shader fourDraws;
    // Built from the same simulation text as the block's own program, so both run the same step
    // code.
    ASSERT_TRUE(fourDraws.build(gputest::vertexText(),
                                debris::debrisProgramText({glsl::debris_simulation, fourDrawMain.c_str()})));
    // A second set of state targets that the four separate draws update alongside the block's own.
    debris::DebrisTargets reference;
    ASSERT_TRUE(reference.create());
    const GLint stageLocation = fourDraws.location("stage");

    // Preset 0 at amount 1. Later presets only switch the material, so the state carries over from
    // one preset to the next.
    start(0);
    for (int preset = 0; preset < debris::kPresetCount; ++preset) {
        SCOPED_TRACE(preset);
        setMaterial(preset);
        paintBody({0.45f, 0.5f, 0.18f, 1.2f, 0.5f});
        int mostAlive = 0;
        for (int frame = 0; frame < 250; ++frame) {
            step();
            for (int stage = 0; stage < debris::kStages; ++stage) {
                glProgramUniform1f(fourDraws.program(), stageLocation, static_cast<float>(stage));
                // Each stage draw reads the reference's current state and shares the block's
                // effect texture and clock, so the hash seeds match those of the one-draw step.
                debris::drawSimulation(fourDraws, reference.nextState(stage).framebuffer(), in_,
                                       block_.effectTarget()->texture(), reference, block_.clock(),
                                       debris::effectAspect(kWidth, kHeight), quad_);
            }
            // Makes the four just-written stages the reference's current state for the read below
            // and for the next frame.
            reference.flip();
            const std::vector<float> one = stateValues(block_.targets()), four = stateValues(reference);
            // Compares bit for bit, so even a difference in the last bit fails.
            ASSERT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0) << "frame " << frame;
            int alive = 0;
            for (int i = 0; i < debris::kPieces; ++i)
                alive += one[static_cast<size_t>(debris::kPieces + i) * 4] > 0.0f;  // stage 1: life
            mostAlive = std::max(mostAlive, alive);
        }
        // Without live pieces the comparison would only compare dead records.
        EXPECT_GT(mostAlive, 10) << "the comparison saw live pieces";
    }
    reference.release();
    fourDraws.release();
}

TEST_F(DebrisSimulation, ExtremeControlsKeepTheStateFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float amount, collide, ground, inertia, dt;
    } const cases[] = {
        {1, 1, 1, 2, 1.0f / 60}, {1, 0, 0, 0, 1.0f / 240}, {1, 1, 1, 2, 1.0f / 15},
        {inf, -5, 7, nan, nan},  {1e30f, nan, -inf, 1e30f, 1e9f}, {1, 1, 1, 1, 0},
    };
    for (int preset = 0; preset < debris::kPresetCount; ++preset) {
        // Each preset starts on a fresh block, because the block is released at the end of its
        // loop.
        start(preset);
        paintBody({0.45f, 0.5f, 0.18f, 2.0f, -1.0f});
        for (const Case& c : cases) {
            in_.amount = c.amount;
            in_.collide = c.collide;
            in_.ground = c.ground;
            in_.inertia = c.inertia;
            in_.dt = c.dt;
            // Eight simulation steps and then one full render per case, so the drawing pass also
            // sees whatever state the extremes produced.
            steps(8);
            stepAndRender();
        }
        for (float v : stateValues(block_.targets()))
            ASSERT_TRUE(std::isfinite(v)) << "preset " << preset;
        const std::vector<float> out = hostPixels();
        for (size_t i = 0; i < out.size(); i += 4)
            ASSERT_LE(std::max({out[i], out[i + 1], out[i + 2]}), out[i + 3]) << "valid premultiplied";
        block_.release();
    }
}

TEST_F(DebrisSimulation, ANewOutputSizeKeepsEveryPieceWhereItIs)
{
    start(kDigital);
    paintBody({0.45f, 0.5f, 0.18f, 1.2f, 0.0f});
    steps(20);
    const Pieces before = pieces();
    ASSERT_GT(livePieces(before), 0);
    const GLuint stateTexture = block_.targets().currentState(0).texture();
    // The new size is smaller and has a different shape from 64x36.
    ASSERT_TRUE(block_.prepare(48, 27));
    EXPECT_EQ(block_.effectTarget()->width(), 48);
    EXPECT_EQ(block_.targets().currentState(0).texture(), stateTexture) << "the state is not re-created";
    // 16 floats per piece: 4 stages of RGBA.
    EXPECT_EQ(stateValues(block_.targets()).size(), 16u * debris::kPieces);
    const Pieces after = pieces();
    for (int i = 0; i < debris::kPieces; ++i) {
        EXPECT_EQ(after[i].px, before[i].px);
        EXPECT_EQ(after[i].py, before[i].py);
        EXPECT_EQ(after[i].life, before[i].life);
    }
}

TEST_F(DebrisSimulation, ReleaseStartsTheNextContextWithEveryPieceDeadAndKeepsTheClock)
{
    start(kDigital);
    paintBody({0.45f, 0.5f, 0.18f, 1.2f, 0.0f});
    steps(15);
    ASSERT_GT(livePieces(pieces()), 0);
    // The clock is sampled before release, because release must keep its frame count and particle
    // time.
    const unsigned frames = block_.clock().frames();
    const float time = block_.clock().particleTime();
    block_.release();
    EXPECT_FALSE(block_.targets().exists());
    EXPECT_EQ(block_.clock().frames(), frames);
    EXPECT_EQ(block_.clock().particleTime(), time);
    start(kDigital);
    // The state targets are re-created with every piece dead.
    EXPECT_EQ(livePieces(pieces()), 0);
}


TEST_F(DebrisSimulation, AProgramThatDoesNotCompileIsReportedOnceAndNotRetriedUntilRelease)
{
    const debristest::HostLogCapture log;
    // The version line is valid but the rest is not, so compilation fails.
    block_.texts.simulation = "#version 410 core\nthis is not glsl";
    setMaterial(kDigital);
    in_.amount = 1.0f;
    const size_t pooled = ffglex::TargetPool::size();
    // Compiler errors go to stdout, so counting them shows how many compiles were attempted.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_FALSE(block_.enable(in_, kWidth, kHeight));
    const std::string compilerOutput = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(block_.compileFailed());
    EXPECT_EQ(ffglex::TargetPool::size(), pooled) << "no effect target is taken";
    EXPECT_FALSE(block_.targets().exists());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Debris is off"), std::string::npos) << log.lines()[0];
    // The first and last occurrences are equal only when the error text appears at most once.
    EXPECT_EQ(compilerOutput.find("Fragment Shader error: "), compilerOutput.rfind("Fragment Shader error: "))
        << "compiled once: " << compilerOutput;

    // Release clears the failure, so the next enable compiles again and logs a second line.
    block_.release();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(block_.enable(in_, kWidth, kHeight));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fragment Shader error: "), std::string::npos)
        << "tried again after release";
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(DebrisSimulation, NoMaterialOrNoDebrisMeansNoDebris)
{
    in_.amount = 1.0f;
    in_.material = nullptr;
    EXPECT_FALSE(block_.enable(in_, kWidth, kHeight));
    setMaterial(kDigital);
    // 0.001 is still off; 0.0011 below is the smallest amount used in these tests that turns
    // debris on.
    in_.amount = 0.001f;
    EXPECT_FALSE(block_.enable(in_, kWidth, kHeight));
    // None of the failed enables prepared an effect target.
    EXPECT_FALSE(block_.effectTarget()) << "nothing was prepared";
    in_.amount = 0.0011f;
    // Even with a material and enough debris, a zero width refuses to enable.
    EXPECT_FALSE(block_.enable(in_, 0, kHeight)) << "no size";
    EXPECT_TRUE(block_.enable(in_, kWidth, kHeight));
}
