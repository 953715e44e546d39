/*
 * Checks two clocks. FrameClock turns host seconds or nanosecond system stamps into a time, a step
 * and a frame count. BeatClock turns a bar phase that keeps wrapping into a running count.
 * FrameClock::update takes both sources and a flag that chooses which one to use. BeatClock
 * separates counting, done by advance, from asking, done by peek and upcoming, so a caller can
 * read a value without moving the count.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ffgl/FrameClock.h"

using ffgl::BeatClock;
using ffgl::FrameClock;

namespace {
constexpr bool kHostClock = true;
constexpr bool kSystemClock = false;
// Stamps are in nanoseconds, so one second is 10^9.
constexpr int64_t kSecond = 1000000000LL;
}  // namespace

TEST(FrameClock, HostClockWrapsAt4096SecondsAndMeasuresSteps)
{
    FrameClock clock;
    // Host time is taken modulo 4096: 3·4096 + 4.5 gives 4.5.
    clock.update(3 * 4096.0 + 4.5, kHostClock, 0);
    EXPECT_FLOAT_EQ(clock.time, 4.5f);
    clock.update(3 * 4096.0 + 4.5 + 1.0 / 60.0, kHostClock, 0);
    EXPECT_NEAR(clock.deltaTime, 1.0f / 60.0f, 1e-5f);
}

TEST(FrameClock, HostClockStepsAreClampedToZeroAndAQuarterSecond)
{
    struct Case {
        const char* what;
        double first, second;
        float expectedDelta;
    };
    // Crossing 4096, the wrapped time falls from about 4095.99 to 0.01. That backward step, like a
    // standstill or host time going back, gives 0. A 10 s jump is cut to 0.25.
    const Case cases[] = {
        {"crossing a multiple of 4096 s", 4095.99, 4096.01, 0.0f},
        {"jump forward by 10 s", 100.0, 110.0, 0.25f},
        {"host time standing still", 50.0, 50.0, 0.0f},
        {"host time going back", 50.0, 49.0, 0.0f},
    };
    for (const Case& c : cases) {
        FrameClock clock;
        clock.update(c.first, kHostClock, 0);
        clock.update(c.second, kHostClock, 0);
        EXPECT_FLOAT_EQ(clock.deltaTime, c.expectedDelta) << c.what;
    }
}

TEST(FrameClock, SystemClockIgnoresHostTimeAndDoesNotClamp)
{
    FrameClock clock;
    // Time is the stamp minus creationStamp, in seconds. A first stamp 2·10^9 ns later gives 2.0,
    // and its delta is also 2.0.
    clock.creationStamp = 1000 * kSecond;
    clock.update(12345.0, kSystemClock, 1000 * kSecond + 2 * kSecond);
    EXPECT_FLOAT_EQ(clock.time, 2.0f);
    EXPECT_FLOAT_EQ(clock.deltaTime, 2.0f) << "the first frame's delta equals its time";

    clock.update(0.0, kSystemClock, 1000 * kSecond + 3 * kSecond);
    EXPECT_FLOAT_EQ(clock.time, 3.0f);

    // The system clock set back by 5 s: time drops and one negative delta follows.
    clock.update(0.0, kSystemClock, 1000 * kSecond - 2 * kSecond);
    EXPECT_FLOAT_EQ(clock.time, -2.0f);
    EXPECT_FLOAT_EQ(clock.deltaTime, -5.0f);
}

TEST(FrameClock, CountsEveryUpdateFromOne)
{
    FrameClock clock;
    // frame rises by one on every update, whichever clock is chosen.
    clock.update(0.0, kHostClock, 0);
    EXPECT_EQ(clock.frame, 1u);
    clock.update(0.0, kSystemClock, 0);
    clock.update(0.0, kHostClock, 0);
    EXPECT_EQ(clock.frame, 3u);
}

TEST(BeatClock, CountsABarWhenThePhaseFallsBackByMoreThanHalf)
{
    struct Case {
        std::vector<float> phases;
        std::vector<float> expected;
    };
    // A bar is added when the phase falls by more than 0.5. Going from 0.9 to 0.1 falls by 0.8,
    // giving 1.1. Going from 0.5 to 0.3 falls by 0.2, so no bar is added.
    const Case cases[] = {
        {{0.7f, 0.9f, 0.1f}, {0.7f, 0.9f, 1.1f}},
        {{0.5f, 0.3f}, {0.5f, 0.3f}},  // a small step back is not a new bar
        {{0.9f, 0.05f}, {0.9f, 1.05f}},
        {{0.9f, 0.1f, 0.8f, 0.2f}, {0.9f, 1.1f, 1.8f, 2.2f}},
    };
    for (const Case& c : cases) {
        BeatClock beat;
        for (size_t i = 0; i < c.phases.size(); ++i)
            EXPECT_NEAR(beat.advance(c.phases[i]), c.expected[i], 1e-6f) << "step " << i;
    }
}

TEST(BeatClock, PeekDoesNotCount)
{
    BeatClock beat;
    beat.advance(0.9f);
    // peek adds the phase to the bars counted so far without looking for a wrap. It gives 0.1
    // where advance gives 1.1.
    EXPECT_FLOAT_EQ(beat.peek(0.1f), 0.1f);
    EXPECT_FLOAT_EQ(beat.advance(0.1f), 1.1f);
}

TEST(BeatClock, UpcomingIsWhatTheMainPassWillSeeThisFrame)
{
    // The variant passes run before the main pass counts the bar: at the wrap they must see 1.05,
    // not a clock that fell back to 0.05.
    BeatClock beat;
    beat.advance(0.9f);
    EXPECT_FLOAT_EQ(beat.upcoming(0.05f), 1.05f);
    EXPECT_FLOAT_EQ(beat.upcoming(0.05f), 1.05f) << "asking does not count";
    EXPECT_FLOAT_EQ(beat.advance(0.05f), 1.05f);
    EXPECT_FLOAT_EQ(beat.upcoming(0.3f), 1.3f);
    // upcoming compares against the phase of the last advance, 0.05, not against the 0.3 asked
    // just before. A fall to 0.01 is therefore only 0.04, and no bar is added.
    EXPECT_FLOAT_EQ(beat.upcoming(0.01f), 1.01f) << "a small step back is no new bar";
}
