// The live window's clocks, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/Renderer.h"
#include "live/Transport.h"

namespace {

// Over 200 steps, each reading of the transport must match exactly what the offline renderer gives
// for that frame index at 30 fps and 128 bpm, so a live frame and a rendered frame of the same
// index see the same time and bar phase.
TEST(Transport, StepsSendTheRenderersTimesAndBarPhases)
{
    live::Transport transport(30.0, 128.0f);
    for (int frame = 0; frame < 200; ++frame) {
        host::RenderSettings settings;
        settings.fps = 30.0;
        // The times are compared with exact equality, so the transport must give the same double
        // as host::frameTime for every frame, with no drift after many steps.
        ASSERT_EQ(transport.hostTime(), host::frameTime(frame, settings)) << frame;
        ASSERT_EQ(transport.barPhase(), host::barPhase(host::frameTime(frame, settings), 128.0f)) << frame;
        ASSERT_EQ(transport.frameCount(), frame);
        transport.step();
    }
}

TEST(Transport, PlayingFollowsTheWallClockAndPausingHoldsIt)
{
    live::Transport transport(30.0, 120.0f);
    EXPECT_TRUE(transport.advance(0.05));
    EXPECT_DOUBLE_EQ(transport.hostTime(), 0.05);
    // A single advance is clamped to 0.25 s, so 0.05 + 0.25 gives 0.3 rather than 3.05.
    EXPECT_TRUE(transport.advance(3.0)) << "a stalled frame";
    EXPECT_DOUBLE_EQ(transport.hostTime(), 0.3) << "advances a quarter second at most";
    transport.togglePlaying();
    // While paused, advance returns false and leaves the time where it was.
    EXPECT_FALSE(transport.advance(0.05));
    EXPECT_DOUBLE_EQ(transport.hostTime(), 0.3);
    transport.step();
    EXPECT_NEAR(transport.hostTime(), 0.3 + 1.0 / 30.0, 1e-12) << "a step moves while paused";
    // The two playing advances and the one step each count a frame, making 3, and the paused
    // advance counts none.
    EXPECT_EQ(transport.frameCount(), 3);
    transport.restart();
    EXPECT_EQ(transport.hostTime(), 0.0);
    EXPECT_EQ(transport.frameCount(), 0);
    EXPECT_EQ(transport.barPhase(), 0.0f);
}

TEST(Transport, TapsSetTheTempoAndPutTheBarOnTheBeat)
{
    live::Transport transport(30.0, 120.0f);
    transport.step();  // 1/30 s into the bar
    // Taps 0.4 s apart give 60 / 0.4 = 150 bpm, and the bar phase is set to 0 at the last tap.
    for (double t : {10.0, 10.4, 10.8, 11.2})
        transport.tap(t);
    EXPECT_NEAR(transport.bpm(), 150.0f, 1e-3f);
    EXPECT_NEAR(transport.barPhase(), 0.0f, 1e-6f) << "the tap was a beat";
    // The 8.8 s gap since the last tap starts a new count, so the tempo stays at 150 until a
    // second tap comes 0.5 s later, giving 120.
    transport.tap(20.0);  // after a pause: counts afresh
    EXPECT_NEAR(transport.bpm(), 150.0f, 1e-3f);
    transport.tap(20.5);
    EXPECT_NEAR(transport.bpm(), 120.0f, 1e-3f);

    // A new tempo keeps the bar where it is.
    const float before = transport.barPhase();
    transport.setBpm(90.0f);
    EXPECT_NEAR(transport.barPhase(), before, 1e-6f);
    // The tempo is clamped at 400 bpm.
    transport.setBpm(1e6f);
    EXPECT_EQ(transport.bpm(), 400.0f);
}

}  // namespace
