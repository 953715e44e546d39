// The temporal passes' rules without GL: target sizes, settings made safe, the state memory's
// clock and the echo ring's schedule under a scripted host time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "fx/TemporalRules.h"

using namespace fx;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(TemporalSizes, StateAndEchoTargetsFollowTheViewportUpToFullHD)
{
    struct Case {
        int w, h;
        float scale;
        int expectW, expectH;
    };
    const Case cases[] = {
        {1920, 1080, 0.5f, 960, 540},    // the echo default
        {3840, 2160, 1.0f, 1920, 1080},  // the state default on 4K: capped to 1920 x 1080
        {1920, 1080, 1.0f, 1920, 1080},  // exactly at the cap
        {1921, 1080, 1.0f, 1920, 1079},  // one column above: both sides shrink, truncated
        {7680, 4320, 0.5f, 1920, 1080},
        {3000, 2000, 1.0f, 1763, 1175},  // the cap keeps the aspect
        {33, 17, 0.5f, 17, 9},           // halves round away from zero
        {10, 10, 0.5f, 8, 8},            // never below 8
        {0, 0, 1.0f, 8, 8},
        {65536, 65536, 1.0f, 1440, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.scale);
        const PassSize size = memoryTargetSize(c.w, c.h, c.scale);
        EXPECT_EQ(size.width, c.expectW);
        EXPECT_EQ(size.height, c.expectH);
    }
}

TEST(TemporalSizes, PrePassKeepsItsLinesWithinThePixelBudget)
{
    struct Case {
        int sw, sh;
        PreSettings settings;
        int expectW, expectH;
    };
    const Case cases[] = {
        {1920, 1080, {}, 1280, 720},  // raised to 720 lines
        {3840, 2160, {}, 1357, 763},  // half size, then the budget
        {1280, 720, {}, 1280, 720},   // 720 lines or fewer: the whole height
        {960, 540, {}, 960, 540},
        {1280, 721, {}, 1278, 720},
        {16, 16, {}, 16, 16},
        {1920, 1080, {0.8f}, 1357, 763},          // 864 lines are enough, the budget is not
        {2000, 1000, {2.0f}, 1440, 720},          // a scale above 1, held by the budget
        {1920, 1080, {0.5f, 129600.0}, 480, 270},  // a smaller budget wins over the 720 lines
        {3840, 2160, {0.5f, 129600.0}, 480, 270},
        {1920, 1080, {0.5f, 100.0}, 85, 48},        // budgets below 4096 count as 4096
        {1920, 1080, {0.5f, 1036800.0, 96, 1}, 96, 1},  // a fixed size wins over everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " scale " << c.settings.scale << " budget "
                                        << c.settings.pixelBudget);
        const PassSize size = preTargetSize({c.sw, c.sh}, c.settings);
        EXPECT_EQ(size.width, c.expectW);
        EXPECT_EQ(size.height, c.expectH);
    }
}

TEST(TemporalSettings, WhatAnEffectHandsOverIsMadeSafe)
{
    EXPECT_FLOAT_EQ(sanitised(PreSettings{kNaN}).scale, 0.5f);
    EXPECT_FLOAT_EQ(sanitised(PreSettings{-1.0f}).scale, 0.5f);
    EXPECT_FLOAT_EQ(sanitised(PreSettings{1e9f}).scale, 8.0f);
    EXPECT_FLOAT_EQ(sanitised(PreSettings{0.25f}).scale, 0.25f);
    EXPECT_DOUBLE_EQ(sanitised(PreSettings{0.5f, std::nan("")}).pixelBudget, 1036800.0);
    const PreSettings fixed = sanitised(PreSettings{0.5f, 1e6, 100000, -3});
    EXPECT_EQ(fixed.fixedWidth, 16384);
    EXPECT_EQ(fixed.fixedHeight, 1);
    const PreSettings notFixed = sanitised(PreSettings{0.5f, 1e6, -5, 7});
    EXPECT_EQ(notFixed.fixedWidth, 0);
    EXPECT_EQ(notFixed.fixedHeight, 0);

    EXPECT_FLOAT_EQ(sanitised(StateSettings{kInf}).scale, 1.0f);
    EXPECT_FLOAT_EQ(sanitised(StateSettings{0.0f}).scale, 1.0f);
    EXPECT_EQ(sanitised(StateSettings{0.5f, 3}).iterations, 3);

    EXPECT_FLOAT_EQ(sanitised(HistorySettings{kNaN}).scale, 0.5f);
    EXPECT_FLOAT_EQ(sanitised(HistorySettings{0.5f, kNaN}).captureInterval, 0.1f);
    EXPECT_FLOAT_EQ(sanitised(HistorySettings{0.5f, -2.0f}).captureInterval, 0.0f);
    EXPECT_EQ(sanitisedEchoCount(0), 0) << "no echoes: history off";
    EXPECT_EQ(sanitisedEchoCount(-2), 0);
    EXPECT_EQ(sanitisedEchoCount(1), 1);
    EXPECT_EQ(sanitisedEchoCount(3), 3);
    EXPECT_EQ(sanitisedEchoCount(9), 4);
}

TEST(TemporalTime, TheDelayParameterSetsTheCaptureIntervalButNeverBelowTwentyMilliseconds)
{
    EXPECT_FLOAT_EQ(captureInterval(std::nullopt, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(captureInterval(0.0f, 0.1f), 0.02f);
    EXPECT_FLOAT_EQ(captureInterval(0.02f, 0.1f), 0.02f);
    EXPECT_FLOAT_EQ(captureInterval(0.5f, 0.1f), 0.5f);
}

TEST(TemporalTime, StateClockStepsWithTheHostAndResetsOnJumpsAndReallocation)
{
    struct Step {
        double time;
        bool reallocated;
        float dt;
        bool reset;
    };
    const Step script[] = {
        {10.0, true, 1.0f / 60.0f, true},          // first frame
        {10.0 + 1.0 / 30.0, false, 1.0f / 30.0f, false},
        {10.0 + 1.0 / 30.0, false, 1.0f / 240.0f, false},  // a clock that stands still
        {10.0 + 1.0 / 30.0, false, 1.0f / 240.0f, false},
        {10.5, false, 1.0f / 15.0f, false},     // a slow frame, limited
        {12.5, false, 1.0f / 60.0f, true},      // a gap of 2 s
        {12.0, false, 1.0f / 60.0f, true},      // the clock went back
        {12.001, false, 1.0f / 240.0f, false},  // a fast frame, limited
        {12.02, true, 1.0f / 60.0f, true},      // the pair was made anew
    };
    StateClock clock;
    for (const Step& s : script) {
        SCOPED_TRACE(s.time);
        const StateClock::Step step = clock.update(s.time, s.reallocated);
        EXPECT_NEAR(step.dt, s.dt, 1e-6f);
        EXPECT_EQ(step.reset, s.reset);
        EXPECT_FLOAT_EQ(clock.dt(), step.dt);
    }
    clock.restart();
    EXPECT_TRUE(clock.update(12.03, false).reset) << "after GL de-initialise";
}

namespace {

// One frame of a scripted host clock: the time, what the ring writes, which ring index each of
// the four samplers shows (newest first) and their ages.
struct EchoFrame {
    double time;
    EchoWrites writes;
    int slots[4];
    float ages[4];
};

void runScript(EchoSchedule& schedule, double interval, const std::vector<EchoFrame>& script)
{
    for (size_t i = 0; i < script.size(); ++i) {
        const EchoFrame& f = script[i];
        SCOPED_TRACE(testing::Message() << "frame " << i << " at t = " << f.time);
        const EchoWrites writes = schedule.update(f.time, interval, false, true);
        EXPECT_EQ(writes.first, f.writes.first);
        EXPECT_EQ(writes.count, f.writes.count);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(schedule.slotForSampler(s), f.slots[s]) << "sampler " << s;
            EXPECT_NEAR(schedule.age(schedule.slotForSampler(s), f.time), f.ages[s], 1e-6) << "sampler " << s;
        }
    }
}

}  // namespace

TEST(EchoSchedule, ThreeEchoesNewestFirstWithTheOldestRepeated)
{
    // Times in binary fractions, so the intervals are exact.
    EchoSchedule schedule;
    schedule.setCount(3);
    runScript(schedule, 0.125,
              {
                  {0.0, {0, 3}, {2, 1, 0, 0}, {0, 0, 0, 0}},  // all three written, ages 0
                  {0.0625, {0, 0}, {2, 1, 0, 0}, {0.0625f, 0.0625f, 0.0625f, 0.0625f}},  // not due yet
                  {0.125, {0, 1}, {0, 2, 1, 1}, {0, 0.125f, 0.125f, 0.125f}},  // echo 0 rewritten, newest
                  {0.25, {1, 1}, {1, 0, 2, 2}, {0, 0.125f, 0.25f, 0.25f}},
                  {0.375, {2, 1}, {2, 1, 0, 0}, {0, 0.125f, 0.25f, 0.25f}},
                  {0.5, {0, 1}, {0, 2, 1, 1}, {0, 0.125f, 0.25f, 0.25f}},
                  // the host clock stands still: nothing more is written, the ages stand too
                  {0.5, {0, 0}, {0, 2, 1, 1}, {0, 0.125f, 0.25f, 0.25f}},
                  {0.5, {0, 0}, {0, 2, 1, 1}, {0, 0.125f, 0.25f, 0.25f}},
                  // a jump of 2 s rewrites every echo
                  {2.5, {0, 3}, {2, 1, 0, 0}, {0, 0, 0, 0}},
                  // and so does a clock that went back
                  {1.0, {0, 3}, {2, 1, 0, 0}, {0, 0, 0, 0}},
                  {1.125, {0, 1}, {0, 2, 1, 1}, {0, 0.125f, 0.125f, 0.125f}},
              });
}

TEST(EchoSchedule, AClockThatNeverMovesWritesTheEchoesOnceAtTheFirstFrame)
{
    EchoSchedule schedule;
    schedule.setCount(4);
    std::vector<EchoFrame> script = {{0.0, {0, 4}, {3, 2, 1, 0}, {0, 0, 0, 0}}};
    for (int i = 0; i < 5; ++i)
        script.push_back({0.0, {0, 0}, {3, 2, 1, 0}, {0, 0, 0, 0}});
    runScript(schedule, 0.1, script);
}

TEST(EchoSchedule, RingsThatAreMadeAnewOrMissingDecideTheReset)
{
    EchoSchedule schedule;
    schedule.setCount(2);
    // No targets yet: nothing is written and the clock stays where it is.
    EXPECT_EQ(schedule.update(1.0, 0.1, true, false).count, 0);
    EXPECT_EQ(schedule.update(1.01, 0.1, true, true).count, 2) << "the first usable frame writes all";
    EXPECT_EQ(schedule.update(1.05, 0.1, false, true).count, 0);
    const EchoWrites afterResize = schedule.update(1.06, 0.1, true, true);
    EXPECT_EQ(afterResize.count, 2) << "a recreated ring starts with a reset";
    EXPECT_EQ(schedule.update(1.25, 0.1, false, true).count, 1);
    EXPECT_EQ(schedule.nextIndex(), 1);
    schedule.restart();
    EXPECT_EQ(schedule.nextIndex(), 0);
    EXPECT_EQ(schedule.update(1.26, 0.1, false, true).count, 2) << "after GL de-initialise";
}

TEST(EchoSchedule, OneEchoShowsOnEverySampler)
{
    EchoSchedule schedule;
    schedule.setCount(1);
    runScript(schedule, 0.02,
              {
                  {0.0, {0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                  {0.01, {0, 0}, {0, 0, 0, 0}, {0.01f, 0.01f, 0.01f, 0.01f}},
                  {0.03, {0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
              });
}
