// The performance log's bookkeeping with a fixed clock, a simulated GPU and files that exist only
// in the test: the line format, the window arithmetic, the switch with its 3-second look and the
// clock going back, the ring of frames in flight, and several instances in one file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "diag/PerfLog.h"
#include "diag/PerfWindow.h"
#include "support/DiagFakes.h"

using diag::PerfLineContext;
using diag::PerfLog;
using diag::PerfWindow;
using zdtest::FakeDiagnosticsWorld;

namespace {

constexpr const char* kDocs = "/home/vj/Documents/VekFX/";
constexpr const char* kOneDrive = "/onedrive/Documents/VekFX/";

std::string logOf(const std::string& folder) { return folder + "perf.log"; }

// One instance of the world: frames of a given CPU and GPU length at a given frame rate.
class Instance {
public:
    Instance(FakeDiagnosticsWorld& world, int width = 1280, int height = 720, const std::string& name = "Rudo ZedoDovo")
        : world_(world), log_(world.services, world.perf, world.gpu, name), width_(width), height_(height)
    {
    }

    // A frame from the world's clock on: cpuMs of CPU time, gpuMs between the GPU stamps. The
    // world's clock is left at the frame's end.
    void frame(double cpuMs, double gpuMs, double scale = 1.0)
    {
        log_.startFrame();
        world_.gpu.gpuNanos += static_cast<uint64_t>(std::llround(gpuMs * 1e6));
        world_.services.now += cpuMs / 1000.0;
        log_.finishFrame(width_, height_, scale);
    }

    PerfLog& log() { return log_; }

private:
    FakeDiagnosticsWorld& world_;
    PerfLog log_;
    int width_, height_;
};

class PerfLogTest : public testing::Test {
protected:
    PerfLogTest() { world.services.candidates = {kDocs, kOneDrive}; }

    // Frames of all instances in turn, one round every period, from the clock's time until `until`;
    // the GPU finishes each round before the next begins.
    void run(std::vector<Instance*> instances, double until, double period = 0.02, double cpuMs = 4.0,
             double gpuMs = 2.0)
    {
        const double start = world.services.now;
        for (int round = 0;; ++round) {
            const double roundStart = start + round * period;
            if (roundStart >= until)
                break;
            world.services.now = roundStart;
            for (Instance* instance : instances)
                instance->frame(cpuMs, gpuMs);
            world.gpu.complete();
        }
        world.services.now = std::max(world.services.now, until);
    }

    FakeDiagnosticsWorld world;
};

TEST(PerfLine, FormatsTheWindowInItsColumns)
{
    struct Case {
        const char* what;
        PerfLineContext context;
        PerfWindow window;
        double now;
        const char* expected;
    };
    PerfWindow measured;
    measured.start = 10.0;
    measured.cpuCount = 150, measured.cpuSum = 300.0, measured.cpuMax = 3.5;
    measured.gpuCount = 150, measured.gpuSum = 150.0, measured.gpuMax = 1.25;
    PerfWindow noGpu;
    noGpu.start = 0.0;
    noGpu.cpuCount = 300, noGpu.cpuSum = 600.0, noGpu.cpuMax = 12.5;
    PerfWindow oneFrame;
    oneFrame.start = 7.0;
    oneFrame.cpuCount = 1, oneFrame.cpuSum = 0.25, oneFrame.cpuMax = 0.25;
    oneFrame.gpuCount = 2, oneFrame.gpuSum = 0.5, oneFrame.gpuMax = 0.375;

    const Case cases[] = {
        {"a shorter name is followed by spaces up to 16",
         {"2026-05-04 21:07:09", "Rudo ZedoDovo", 1920, 1080, 1.0}, measured, 15.0,
         "2026-05-04 21:07:09  Rudo ZedoDovo      1920x1080  scale 100%   30.0 fps  gpu   1.00 ms (max   1.25)  "
         "cpu  2.00 ms (max  3.50)\n"},
        {"a 16-character name fills the column; no GPU sample reads -1.00 and 0.00",
         {"2026-05-04 21:07:09", "ABCDEFGHIJKLMNOP", 64, 48, 0.5}, noGpu, 5.0,
         "2026-05-04 21:07:09  ABCDEFGHIJKLMNOP     64x48    scale  50%   60.0 fps  gpu  -1.00 ms (max   0.00)  "
         "cpu  2.00 ms (max 12.50)\n"},
        {"an empty name; a window of no length counts as a millisecond",
         {"1999-12-31 23:59:59", "", 3840, 2160, 0.75}, oneFrame, 7.0,
         "1999-12-31 23:59:59                     3840x2160  scale  75%  1000.0 fps  gpu   0.25 ms (max   0.38)  "
         "cpu  0.25 ms (max  0.25)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diag::formatPerfLine(c.context, c.window, c.now), c.expected) << c.what;
}

TEST_F(PerfLogTest, AWindowReportsFrameRateAndAveragesAndMaximaOfFiveSeconds)
{
    world.services.environment = {"FX_PERF"};
    Instance instance(world, 1280, 720);
    // Alternating frames: CPU 2 and 6 ms, GPU 1 and 3 ms, 50 frames a second.
    const double start = world.services.now;
    int frames = 0;
    while (world.services.lines(logOf(kDocs)).empty()) {
        world.services.now = start + frames * 0.02;
        const bool odd = frames % 2 == 1;
        instance.frame(odd ? 6.0 : 2.0, odd ? 3.0 : 1.0, 0.5);
        world.gpu.complete();
        ++frames;
        ASSERT_LT(frames, 1000) << "no line within 20 s";
    }
    // The window started with the first frame and closed with the first frame ending 5 s later:
    // frame 250 ends at +5.002 s (2 ms of CPU), so the window held 251 frames and the 250 GPU
    // samples harvested at the starts of frames 1 to 250: CPU (126 x 2 + 125 x 6) / 251 ms.
    EXPECT_EQ(frames, 251);
    const std::string line = world.services.lines(logOf(kDocs)).front();
    EXPECT_EQ(line.substr(0, 19), world.services.dateTime);
    EXPECT_NE(line.find("  Rudo ZedoDovo      1280x720   scale  50%   50.2 fps  gpu   2.00 ms (max   3.00)  "
                        "cpu  3.99 ms (max  6.00)\n"),
              std::string::npos)
        << line;
    EXPECT_EQ(world.gpu.waits, 0);
    EXPECT_EQ(world.gpu.misuses, 0);

    // The next window starts where the line was written and is written 5 s later.
    const double written = world.services.now;
    EXPECT_DOUBLE_EQ(instance.log().window().start, written);
    EXPECT_EQ(instance.log().window().cpuCount, 0);
    run({&instance}, written + 4.99);
    EXPECT_EQ(world.services.lines(logOf(kDocs)).size(), 1u);
    run({&instance}, written + 5.1);
    EXPECT_EQ(world.services.lines(logOf(kDocs)).size(), 2u);
}

TEST_F(PerfLogTest, AWindowWithoutACompletedGpuSamplePrintsMinusOneAndNeverWaits)
{
    world.services.environment = {"FX_PERF"};
    Instance instance(world);
    for (int frame = 0; frame < 300; ++frame) {
        world.services.now = 100.0 + frame * 0.02;
        instance.frame(4.0, 2.0);  // the GPU never finishes anything
    }
    const auto lines = world.services.lines(logOf(kDocs));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("gpu  -1.00 ms (max   0.00)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cpu  4.00 ms (max  4.00)"), std::string::npos) << lines[0];
    EXPECT_EQ(world.gpu.waits, 0);
    EXPECT_EQ(world.gpu.misuses, 0);
    EXPECT_EQ(world.gpu.liveQueries(), 8u) << "four begin/end pairs, made once";
}

TEST_F(PerfLogTest, FramesWhoseSlotIsStillOnTheGpuGoUnmeasured)
{
    world.services.environment = {"FX_PERF"};
    Instance instance(world);
    // The GPU catches up only every eighth frame: of each eight frames four find a free slot.
    for (int frame = 0; frame < 240; ++frame) {
        world.services.now = 100.0 + frame * 0.02;
        instance.frame(4.0, 2.0);
        if (frame % 8 == 7)
            world.gpu.complete();
    }
    EXPECT_EQ(instance.log().window().gpuCount, 30 * 4 - 4) << "the last round's four are still in flight";
    EXPECT_EQ(instance.log().window().cpuCount, 240);
    EXPECT_DOUBLE_EQ(instance.log().window().gpuMax, 2.0);
    EXPECT_EQ(world.gpu.waits, 0);
}

TEST_F(PerfLogTest, NothingIsMeasuredOrWrittenWhileTheSwitchIsOff)
{
    Instance instance(world);
    run({&instance}, 130.0);
    EXPECT_FALSE(instance.log().loggingOn());
    EXPECT_EQ(world.gpu.liveQueries(), 0u);
    EXPECT_TRUE(world.services.files.empty());
    EXPECT_TRUE(world.services.hostLog.empty());
    EXPECT_LE(world.services.environmentReads, 11) << "one look every 3 s over 30 s";
}

TEST_F(PerfLogTest, AMarkerFileIsFoundWithinThreeSecondsAndItsFolderGetsTheLog)
{
    Instance instance(world);
    run({&instance}, 101.0);
    world.services.existing.insert(std::string(kOneDrive) + "perf_on");
    run({&instance}, 102.99);
    EXPECT_FALSE(instance.log().loggingOn()) << "the switch is looked at every 3 s, not every frame";
    run({&instance}, 103.05);
    EXPECT_TRUE(instance.log().loggingOn());
    EXPECT_EQ(instance.log().logFolder(), kOneDrive);
    run({&instance}, 108.1);
    EXPECT_EQ(world.services.lines(logOf(kOneDrive)).size(), 1u);
    EXPECT_EQ(world.services.files.size(), 1u);

    // Taking the marker away stops the log at the next look.
    world.services.existing.clear();
    run({&instance}, 112.2);
    EXPECT_FALSE(instance.log().loggingOn());
    run({&instance}, 130.0);
    EXPECT_EQ(world.services.lines(logOf(kOneDrive)).size(), 1u);
}

TEST_F(PerfLogTest, TheFirstCandidateWithAMarkerWinsAndFxPerfAloneLogsToTheFirstCandidate)
{
    struct Case {
        const char* what;
        std::vector<std::string> candidates;
        std::vector<std::string> markers;
        bool fxPerf;
        const char* folder;
    };
    const Case cases[] = {
        {"FX_PERF alone", {kDocs, kOneDrive}, {}, true, kDocs},
        {"a marker in the second folder", {kDocs, kOneDrive}, {kOneDrive}, false, kOneDrive},
        {"markers in both", {kDocs, kOneDrive}, {kOneDrive, kDocs}, false, kDocs},
        {"FX_PERF and a marker in the second", {kDocs, kOneDrive}, {kOneDrive}, true, kOneDrive},
        {"FX_PERF without any candidate: the current folder", {}, {}, true, ""},
    };
    for (const Case& c : cases) {
        FakeDiagnosticsWorld fresh;
        fresh.services.candidates = c.candidates;
        if (c.fxPerf)
            fresh.services.environment = {"FX_PERF"};
        for (const std::string& folder : c.markers)
            fresh.services.existing.insert(folder + "perf_on");
        Instance instance(fresh);
        for (int frame = 0; frame < 300; ++frame) {
            fresh.services.now = 100.0 + frame * 0.02;
            instance.frame(1.0, 1.0);
        }
        EXPECT_EQ(instance.log().logFolder(), c.folder) << c.what;
        EXPECT_EQ(fresh.services.lines(logOf(c.folder)).size(), 1u) << c.what;
    }
}

TEST_F(PerfLogTest, TheProcessLooksAtTheSwitchAtMostOnceEveryThreeSeconds)
{
    world.services.candidates = {"/a/", "/b/", "/c/", "/d/"};
    Instance a(world), b(world), c(world);
    run({&a, &b, &c}, 130.0, 1.0 / 60.0);
    // 30 s: scans at 100, 103, ..., 127 (a look of an instance between two scans reuses the last).
    EXPECT_EQ(world.services.environmentReads, 10);
    EXPECT_EQ(world.services.statusQueries, 40);
    EXPECT_EQ(world.services.candidateBuilds, 1) << "the folder list is made once";
}

TEST_F(PerfLogTest, AnEmptyFolderListIsMadeAgainAtTheNextScan)
{
    world.services.candidates = {};
    Instance instance(world);
    run({&instance}, 106.5);
    EXPECT_EQ(world.services.candidateBuilds, 3);
    world.services.candidates = {kDocs};
    world.services.existing.insert(std::string(kDocs) + "perf_on");
    run({&instance}, 109.5);
    EXPECT_TRUE(instance.log().loggingOn());
    run({&instance}, 120.0);
    EXPECT_EQ(world.services.candidateBuilds, 4);
}

TEST_F(PerfLogTest, AClockThatWentBackScansAtOnceAndStartsAFreshWindow)
{
    world.services.now = 1000.0;
    world.services.environment = {"FX_PERF"};
    Instance instance(world);
    run({&instance}, 1002.0);
    EXPECT_TRUE(instance.log().loggingOn());

    // Back by 950 s: the next scan (at 1003) now lies far ahead, so the next frame scans at once.
    world.services.environment.clear();
    world.services.now = 50.0;
    instance.frame(1.0, 1.0);
    EXPECT_FALSE(instance.log().loggingOn());

    // The same jump with the switch staying on: no line spanning the jump; the new window counts
    // only frames after it.
    world.services.environment = {"FX_PERF"};
    world.services.now = 1000.0;
    run({&instance}, 1004.0);
    ASSERT_TRUE(instance.log().loggingOn());
    world.services.now = 200.0;
    run({&instance}, 205.1);
    const auto lines = world.services.lines(logOf(kDocs));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("   50.0 fps"), std::string::npos) << lines[0];
}

TEST_F(PerfLogTest, TwoInstancesAppendInterleavedLinesWithTheirOwnFigures)
{
    world.services.environment = {"FX_PERF"};
    Instance big(world, 1920, 1080), small(world, 64, 48);
    const double start = world.services.now;
    for (int round = 0; round < 620; ++round) {  // 12.4 s at 50 rounds a second
        world.services.now = start + round * 0.02;
        big.frame(8.0, 6.0);
        small.frame(1.0, 0.5, 0.5);
        world.gpu.complete();
    }
    // Each 5 s both instances write one line, in whichever order their windows close.
    const auto lines = world.services.lines(logOf(kDocs));
    ASSERT_EQ(lines.size(), 4u);
    const auto isBig = [](const std::string& line) {
        return line.find("Rudo ZedoDovo      1920x1080  scale 100%") != std::string::npos &&
               line.find("gpu   6.00 ms (max   6.00)  cpu  8.00 ms (max  8.00)") != std::string::npos;
    };
    const auto isSmall = [](const std::string& line) {
        return line.find("Rudo ZedoDovo        64x48    scale  50%") != std::string::npos &&
               line.find("gpu   0.50 ms (max   0.50)  cpu  1.00 ms (max  1.00)") != std::string::npos;
    };
    for (size_t pair = 0; pair < 2; ++pair) {
        const std::string& a = lines[2 * pair];
        const std::string& b = lines[2 * pair + 1];
        EXPECT_TRUE((isBig(a) && isSmall(b)) || (isSmall(a) && isBig(b))) << a << b;
    }
}

TEST_F(PerfLogTest, AnUnwritableLogLosesItsLinesWithOneMessageToTheHost)
{
    world.services.environment = {"FX_PERF"};
    world.services.unwritable = {logOf(kDocs)};
    Instance a(world), b(world, 640, 360);
    run({&a, &b}, 116.0);  // three windows of each instance
    ASSERT_EQ(world.services.hostLog.size(), 1u);
    EXPECT_NE(world.services.hostLog[0].find(logOf(kDocs)), std::string::npos) << world.services.hostLog[0];
    EXPECT_NE(world.services.hostLog[0].find("Rudo ZedoDovo"), std::string::npos);
    EXPECT_TRUE(a.log().loggingOn());
    EXPECT_TRUE(b.log().loggingOn());

    // Once the file can be written lines arrive; a later failure is told once more.
    world.services.unwritable.clear();
    run({&a, &b}, 121.0);
    EXPECT_EQ(world.services.lines(logOf(kDocs)).size(), 2u);
    world.services.unwritable = {logOf(kDocs)};
    run({&a, &b}, 136.0);
    EXPECT_EQ(world.services.hostLog.size(), 2u);
    EXPECT_EQ(world.services.lines(logOf(kDocs)).size(), 2u);
}

// The background running over is not the file failing: each time it runs over, the host hears
// that lines are being lost, and once lines arrive again, how many were lost.
TEST_F(PerfLogTest, EveryOverflowOfTheQueueIsToldToTheHostWithTheLinesItLost)
{
    world.services.environment = {"FX_PERF"};
    Instance a(world), b(world, 640, 360);
    run({&a, &b}, 101.0);  // the switch is on, no window has closed yet
    ASSERT_TRUE(a.log().loggingOn());

    struct Phase {
        const char* what;
        bool full;
        double until;
        size_t linesAfter;
        size_t messagesAfter;
    };
    const Phase phases[] = {
        {"the first overflow loses both instances' windows, told once", true, 111.0, 0, 1},
        {"lines arrive again: the host hears that four were lost", false, 116.0, 2, 2},
        {"a second overflow is told again", true, 121.0, 2, 3},
        {"and its losses are counted afresh", false, 126.0, 4, 4},
    };
    for (const Phase& phase : phases) {
        world.background.full = phase.full;
        run({&a, &b}, phase.until);
        EXPECT_EQ(world.services.lines(logOf(kDocs)).size(), phase.linesAfter) << phase.what;
        EXPECT_EQ(world.services.hostLog.size(), phase.messagesAfter) << phase.what;
    }
    ASSERT_EQ(world.services.hostLog.size(), 4u);
    for (size_t told : {0u, 2u})
        EXPECT_NE(world.services.hostLog[told].find("lost"), std::string::npos) << world.services.hostLog[told];
    EXPECT_NE(world.services.hostLog[1].find("4 lines"), std::string::npos) << world.services.hostLog[1];
    EXPECT_NE(world.services.hostLog[3].find("2 lines"), std::string::npos) << world.services.hostLog[3];
}

TEST_F(PerfLogTest, AFullLogMovesToPerfLog1AndANewOneStartsSoTheLogStaysBounded)
{
    const std::string log = logOf(kDocs), older = log + ".1";
    const std::string line(120, 'l');
    world.services.files[log] = std::string(diag::kLogLimitBytes - 100, 'a');
    world.perf.appendLine(kDocs, line, "Rudo ZedoDovo");
    EXPECT_EQ(world.services.files[older].size(), diag::kLogLimitBytes - 100) << "the full log moved aside";
    EXPECT_EQ(world.services.files[log], line);

    world.services.files[log] = std::string(diag::kLogLimitBytes - 50, 'b');
    world.perf.appendLine(kDocs, line, "Rudo ZedoDovo");
    EXPECT_EQ(world.services.files[older][0], 'b') << "the older log is replaced, not kept growing";
    EXPECT_EQ(world.services.files.size(), 2u);
    EXPECT_TRUE(world.services.hostLog.empty());

    // A full log that cannot move aside loses the line rather than growing, and says so once.
    world.services.files[log] = std::string(diag::kLogLimitBytes - 100, 'c');
    world.services.unmovable = {log};
    for (int i = 0; i < 3; ++i)
        world.perf.appendLine(kDocs, line, "Rudo ZedoDovo");
    EXPECT_EQ(world.services.files[log].size(), diag::kLogLimitBytes - 100);
    EXPECT_EQ(world.services.hostLog.size(), 1u);
}

TEST_F(PerfLogTest, ReleasingTheQueriesKeepsTheSwitchAndTheWindow)
{
    world.services.environment = {"FX_PERF"};
    Instance instance(world);
    run({&instance}, 102.0);
    EXPECT_EQ(world.gpu.liveQueries(), 8u);
    const int framesBefore = instance.log().window().cpuCount;
    instance.log().release();
    EXPECT_EQ(world.gpu.liveQueries(), 0u);
    EXPECT_TRUE(instance.log().loggingOn());
    EXPECT_EQ(instance.log().window().cpuCount, framesBefore);
    run({&instance}, 105.1);
    EXPECT_EQ(world.gpu.liveQueries(), 8u) << "made again by the next measured frame";
    EXPECT_EQ(world.services.lines(logOf(kDocs)).size(), 1u);
    EXPECT_EQ(world.gpu.misuses, 0);
    EXPECT_EQ(world.gpu.waits, 0);
}

}  // namespace
