// The debris block's plain rules: the Material option's selection of a preset, the preset table,
// and the clock that seeds the simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "debris/DebrisClock.h"
#include "debris/DebrisSimulation.h"
#include "debris/Materials.h"

using namespace debris;

// Traced mapping: options below 0.5 and above -0.5, and NaN, give no preset. From -0.5 up to below
// 1.5, and any larger negative value, give the Auto choice. 1.5 and 2.0 give preset 0, 3.0 gives
// 1, and 11.0 or more gives 9.
TEST(DebrisMaterials, TheOptionSelectsAPresetOrNone)
{
    constexpr int kAuto = 9;
    struct Case {
        float option;
        int preset;  // -1: debris off
    } const cases[] = {
        {0.0f, -1},  {0.49f, -1}, {-0.4f, -1},   // None
        {1.0f, kAuto}, {1.4f, kAuto}, {-0.5f, kAuto}, {-3.0f, kAuto},  // Auto, and anything else below 2
        {1.5f, 0},   {2.0f, 0},   {3.0f, 1},   {11.0f, 9},  // Fragment .. Digital
        {12.0f, 9},  {1e30f, 9},  {-1e30f, kAuto},  // out of the list: clamped
        {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const Case& c : cases) {
        // The second argument is the preset the effect picks for Auto.
        const MaterialPreset* selected = selectMaterial(materialIndex(c.option), kAuto);
        if (c.preset < 0)
            EXPECT_EQ(selected, nullptr) << c.option;
        else
            EXPECT_EQ(selected, &preset(c.preset)) << c.option;
    }
    EXPECT_EQ(selectMaterial(1, 4), &preset(4)) << "Auto is the effect's choice";
    // Option 11 selects the Digital preset whatever the Auto choice is.
    EXPECT_EQ(selectMaterial(11, 4), &preset(kDigitalPreset));
}

// These lower bounds keep mTau, mLife and the size range above zero wherever the simulation
// divides by them. preset() clamps its index, so -1 reads 0 and 10 reads 9.
TEST(DebrisMaterials, EveryPresetKeepsTheSimulationsDivisionsSafe)
{
    for (int i = 0; i < kPresetCount; ++i) {
        const MaterialPreset& m = preset(i);
        EXPECT_GE(m.mTau, 0.09f) << i;
        EXPECT_GT(m.mLife, 0.0f) << i;
        EXPECT_GT(m.mSizeMin, 0.0f) << i;
        EXPECT_GT(m.mSizeMax, m.mSizeMin) << i;
        EXPECT_GE(m.mShape, 0) << i;
    }
    EXPECT_EQ(preset(6).collide, 0.0f) << "Light passes through everything";
    EXPECT_EQ(preset(kDigitalPreset).mShape, 8);
    EXPECT_EQ(preset(kDigitalPreset).mQuant, 1.0f);
    EXPECT_EQ(&preset(-1), &preset(0));
    EXPECT_EQ(&preset(10), &preset(9));
}

// The seed follows the frame count modulo 9973: frame 1 gives 1.61803 and frame 9973 gives 1.0.
// seedFor of the largest unsigned value must equal seedFor of its remainder.
TEST(DebrisClock, TheSeedRepeatsEvery9973Frames)
{
    DebrisClock clock;
    EXPECT_EQ(clock.frames(), 0u);
    clock.advance(1.0f / 60.0f);
    const double first = clock.seed();
    EXPECT_DOUBLE_EQ(first, 1.61803);
    for (unsigned n = 2; n <= 9973; ++n)
        clock.advance(1.0f / 60.0f);
    EXPECT_EQ(clock.frames(), 9973u);
    EXPECT_EQ(clock.seed(), 1.0f);
    clock.advance(1.0f / 60.0f);
    EXPECT_EQ(clock.seed(), first) << "frame 9974 uses the seed of frame 1";
    EXPECT_EQ(DebrisClock::seedFor(0xFFFFFFFFu), DebrisClock::seedFor(0xFFFFFFFFu % 9973));
}

// Four steps of 1000 give 4000, and one more step of 100 gives 4100, which wraps past 4096 to 4.
TEST(DebrisClock, ParticleTimeWrapsAt4096Seconds)
{
    DebrisClock clock;
    for (int i = 0; i < 4; ++i)
        clock.advance(1000.0f);
    EXPECT_FLOAT_EQ(clock.particleTime(), 4000.0f);
    clock.advance(100.0f);
    EXPECT_NEAR(clock.particleTime(), 4.0f, 1e-3f);
}

// Expected clamping: infinity to 1, -2 to 0, NaN to 1, 1e30 to 2, and a zero dt becomes 1/240. A
// zero height falls back to an aspect of 1.7778.
TEST(DebrisInputs, HostValuesAreHeldInsideTheControlsRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    DebrisInputs in;
    in.amount = inf;
    in.collide = -2.0f;
    in.ground = nan;
    in.inertia = 1e30f;
    in.dt = 0.0f;
    const DebrisInputs out = sanitised(in);
    EXPECT_EQ(out.amount, 1.0f);
    EXPECT_EQ(out.collide, 0.0f);
    EXPECT_EQ(out.ground, 1.0f);
    EXPECT_EQ(out.inertia, 2.0f);
    EXPECT_FLOAT_EQ(out.dt, 1.0f / 240.0f);
    EXPECT_FLOAT_EQ(effectAspect(1920, 1080), 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(effectAspect(1920, 0), 1.7778f);
}
