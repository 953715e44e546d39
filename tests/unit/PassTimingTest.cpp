// Pass timing's bookkeeping on a simulated GPU: the eight groups of a frame, the line every 30
// frames with the averages of what completed, frames the GPU is too far behind for, a host's own
// time-elapsed query, and groups that reach only the frame running on their thread. (The totals of
// instances on several threads are tested with the other locks, in tests/threads.)
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "diag/InstanceDiagnostics.h"
#include "diag/PassTiming.h"
#include "support/DiagFakes.h"
#include "support/TempFolder.h"

using diag::Group;
using diag::kGroupCount;
using diag::PassTimer;
using zdtest::FakeDiagnosticsWorld;

namespace {

using zdtest::linesOf;

class PassTimingTest : public testing::Test {
protected:
    // One frame as the pipeline runs it; group g lasts (g + 1) / 10 ms on the GPU.
    void frame(PassTimer& timer)
    {
        timer.startFrame();
        for (int g = 0; g < kGroupCount; ++g) {
            diag::beginGroup(static_cast<Group>(g));
            world.gpu.gpuNanos += static_cast<uint64_t>(g + 1) * 100000;
        }
        timer.endFrame();
    }

    std::vector<std::string> printed() const { return linesOf(world.services.standardError); }

    FakeDiagnosticsWorld world;
    PassTimer timer{true, world.gpu, world.passTotals};
};

TEST(PassLine, PrintsEachGroupsAverageInFrameOrder)
{
    diag::PassSamples sums;
    const double ms[kGroupCount] = {0.3, 60.0, 0.0, 1.5, 7.0, 370.37, 0.03, 9.0};
    const int count[kGroupCount] = {3, 30, 0, 3, 0, 30, 30, 3};
    for (int g = 0; g < kGroupCount; ++g) {
        sums.ms[g] = ms[g];
        sums.count[g] = count[g];
    }
    EXPECT_EQ(diag::formatPassLine(sums),
              "passes ms: stab 0.100 fields 2.000 hist 0.000 pre 0.500 state 0.000 main 12.346 blit 0.001 debris 3.000\n");
}

TEST_F(PassTimingTest, EveryThirtiethFramePrintsTheAveragesOfTheFramesThatCompleted)
{
    for (int f = 0; f < 29; ++f) {
        frame(timer);
        world.gpu.complete();  // each frame's results arrive while the next one is prepared
    }
    EXPECT_TRUE(printed().empty());
    frame(timer);
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0],
              "passes ms: stab 0.100 fields 0.200 hist 0.300 pre 0.400 state 0.500 main 0.600 blit 0.700 debris 0.800\n");
    for (int f = 0; f < 30; ++f) {
        world.gpu.complete();
        frame(timer);
    }
    EXPECT_EQ(printed().size(), 2u);
    EXPECT_EQ(world.gpu.waits, 0);
    EXPECT_EQ(world.gpu.misuses, 0);
    EXPECT_EQ(world.gpu.liveQueries(), 32u) << "four sets of eight, made once";

    // Every frame began its eight groups in frame order, each on its own query of one set.
    ASSERT_EQ(world.gpu.elapsedBegun.size(), 60u * kGroupCount);
    for (size_t f = 0; f < 60; ++f)
        for (size_t g = 1; g < kGroupCount; ++g)
            EXPECT_EQ(world.gpu.elapsedBegun[f * kGroupCount + g], world.gpu.elapsedBegun[f * kGroupCount] + g);
}

TEST_F(PassTimingTest, TheLineAveragesOverTheFramesEachGroupCompletedIn)
{
    diag::PassSamples fast, slow;
    fast.ms[0] = 1.0, fast.count[0] = 1;
    slow.ms[0] = 3.0, slow.count[0] = 1;
    slow.ms[7] = 0.5, slow.count[7] = 1;
    for (int f = 0; f < 30; ++f)
        world.passTotals.addFrame(f < 10 ? fast : f < 20 ? slow : diag::PassSamples());
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], "passes ms: stab 2.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.500\n");
}

TEST_F(PassTimingTest, AGpuFarBehindLeavesFramesUntimedAndNothingWaits)
{
    for (int f = 0; f < 30; ++f)
        frame(timer);  // the GPU finishes nothing
    EXPECT_EQ(world.gpu.elapsedBegun.size(), 4u * kGroupCount) << "only the four sets in flight are timed";
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0],
              "passes ms: stab 0.000 fields 0.000 hist 0.000 pre 0.000 state 0.000 main 0.000 blit 0.000 debris 0.000\n");
    EXPECT_EQ(world.gpu.waits, 0);

    world.gpu.complete();
    for (int f = 0; f < 30; ++f)
        frame(timer);
    EXPECT_EQ(printed().size(), 2u);
    EXPECT_NE(printed()[1].find("stab 0.100 fields 0.200"), std::string::npos) << printed()[1];
    EXPECT_EQ(world.gpu.waits, 0);
    EXPECT_EQ(world.gpu.misuses, 0);
}

TEST_F(PassTimingTest, AHostsOwnTimeElapsedQueryIsLeftRunning)
{
    world.gpu.hostElapsedRunning = true;
    for (int f = 0; f < 30; ++f)
        frame(timer);
    EXPECT_TRUE(world.gpu.elapsedBegun.empty());
    EXPECT_EQ(world.gpu.misuses, 0);
    EXPECT_EQ(printed().size(), 1u) << "the frames still count";
}

TEST_F(PassTimingTest, GroupsReachOnlyTheTimedFrameRunningOnTheirThread)
{
    diag::beginGroup(Group::Stab);
    EXPECT_TRUE(world.gpu.elapsedBegun.empty()) << "no frame runs";

    timer.startFrame();
    std::thread other([] { diag::beginGroup(Group::Main); });
    other.join();
    EXPECT_TRUE(world.gpu.elapsedBegun.empty()) << "a group begun on another thread";
    diag::beginGroup(Group::Stab);
    timer.endFrame();
    EXPECT_EQ(world.gpu.elapsedBegun.size(), 1u);
    diag::beginGroup(Group::Fields);
    EXPECT_EQ(world.gpu.elapsedBegun.size(), 1u) << "a group begun after the frame ended";

    // A frame that never finishes: its scope still takes the groups away from it, and the next
    // frame closes what it left open.
    diag::InstanceDiagnostics diagnostics(world.wiring());
    {
        diag::FrameScope scope(diagnostics);
        diag::beginGroup(Group::Stab);
    }
    const size_t begun = world.gpu.elapsedBegun.size();
    diag::beginGroup(Group::Fields);
    EXPECT_EQ(world.gpu.elapsedBegun.size(), begun);
    {
        diag::FrameScope scope(diagnostics);
        diag::beginGroup(Group::Stab);
        scope.finish(64, 48, 1.0);
    }
    EXPECT_EQ(world.gpu.elapsedBegun.size(), begun + 1);
    EXPECT_FALSE(world.gpu.running());
    EXPECT_EQ(world.gpu.misuses, 0);
}

TEST_F(PassTimingTest, ReleasingDeletesEveryQueryAndForgetsTheFramesInFlight)
{
    for (int f = 0; f < 3; ++f)
        frame(timer);
    EXPECT_EQ(world.gpu.liveQueries(), 32u);
    timer.release();
    EXPECT_EQ(world.gpu.liveQueries(), 0u);
    diag::beginGroup(Group::Stab);
    EXPECT_EQ(world.gpu.elapsedBegun.size(), 3u * kGroupCount);
    world.gpu.complete();
    for (int f = 0; f < 27; ++f)
        frame(timer);
    EXPECT_EQ(world.gpu.liveQueries(), 32u);
    EXPECT_EQ(world.gpu.misuses, 0);
    ASSERT_EQ(printed().size(), 1u);
}

// A standard error nobody reads (or a background too far behind) loses lines instead of holding
// anything up: the first line waits the stream's short bound, the later ones not at all; the host
// hears when the losses start and, once a line gets through, how many were lost. Each run anew.
TEST_F(PassTimingTest, LinesThatStandardErrorDoesNotTakeAreLostCountedAndToldToTheHost)
{
    struct Phase {
        const char* what;
        bool stuck, full;
        std::vector<double> waits;  // bounds of this phase's writes
        size_t printedAfter;
        std::vector<const char*> told;  // what this phase's messages hold
    };
    const Phase phases[] = {
        {"a stream that takes nothing", true, false, {diag::kStreamBound, 0.0, 0.0}, 0, {"standard error takes no lines"}},
        {"taking lines again", false, false, {0.0, diag::kStreamBound}, 2, {"3 lines for standard error were lost"}},
        {"a background too far behind", false, true, {}, 2, {"standard error takes no lines"}},
        {"and caught up", false, false, {0.0}, 3, {"2 lines for standard error were lost"}},
    };
    const int linesPerPhase[] = {3, 2, 2, 1};
    for (size_t p = 0; p < std::size(phases); ++p) {
        const Phase& phase = phases[p];
        world.services.stuck.clear();
        if (phase.stuck)
            world.services.stuck.insert(diag::Stream::Error);
        world.background.full = phase.full;
        world.services.streamWaits.clear();
        world.services.hostLog.clear();
        for (int f = 0; f < linesPerPhase[p] * diag::kFramesPerLine; ++f) {
            frame(timer);
            world.gpu.complete();
        }
        world.perf.relayMessages();
        EXPECT_EQ(world.services.streamWaits, phase.waits) << phase.what;
        EXPECT_EQ(printed().size(), phase.printedAfter) << phase.what;
        ASSERT_EQ(world.services.hostLog.size(), phase.told.size()) << phase.what;
        for (size_t m = 0; m < phase.told.size(); ++m)
            EXPECT_NE(world.services.hostLog[m].find(phase.told[m]), std::string::npos)
                << phase.what << ": " << world.services.hostLog[m];
    }
}

TEST_F(PassTimingTest, WithoutTheSwitchNothingIsMadeOrPrinted)
{
    PassTimer off(false, world.gpu, world.passTotals);
    for (int f = 0; f < 60; ++f)
        frame(off);
    EXPECT_EQ(world.gpu.liveQueries(), 0u);
    EXPECT_TRUE(world.gpu.elapsedBegun.empty());
    EXPECT_TRUE(world.services.standardError.empty());
}

}  // namespace
