// The process-wide structures that instances on several threads use at once, each hammered from
// several threads: the pass-timing totals and the context records. Without their locks the
// ThreadSanitizer run of these tests fails every time; without sanitizers they check the sums.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "diag/PassTiming.h"
#include "gpu/ContextIdentity.h"
#include "gpu/GL.h"
#include "gpu/GLLoader.h"
#include "support/DiagFakes.h"
#include "support/EglContexts.h"
#include "support/StartLine.h"
#include "support/TempFolder.h"

namespace {

using zdtest::linesOf;

TEST(Locks, PassTimingTotalsOfInstancesOnSeveralThreadsShareOneFrameCount)
{
    zdtest::FakeDiagnosticsWorld world;
    diag::PassSamples sample;
    sample.ms[5] = 2.0, sample.count[5] = 1;
    zdtest::StartLine start(2);
    const auto render = [&] {
        start.arriveAndWait();
        for (int f = 0; f < 3000; ++f)
            world.passTotals.addFrame(sample);
    };
    std::thread a(render), b(render);
    a.join();
    b.join();
    const auto lines = linesOf(world.services.standardError);
    ASSERT_EQ(lines.size(), 200u);
    for (const std::string& line : lines)
        ASSERT_NE(line.find("main 2.000 blit"), std::string::npos) << line;
}

// Each thread with its own context: records made, proven, looked up and dropped over and over,
// next to one record per thread that stays.
TEST(Locks, ContextRecordsOfSeveralThreadsAtOnce)
{
    {
        auto loader = zdtest::EglContext::create();  // the GL entry points, once for the process
        ASSERT_TRUE(loader && ffglex::loadOpenGL41());
    }
    zdtest::StartLine start(2);
    std::atomic<int> failures{0};
    const auto work = [&] {
        std::string error;
        auto context = zdtest::EglContext::create(nullptr, &error);
        const ffglex::ContextId kept = ffglex::ContextRegistry::retainCurrent();
        start.arriveAndWait();
        if (!context) {
            ++failures;
            return;
        }
        for (int i = 0; i < 400; ++i) {
            const ffglex::ContextId again = ffglex::ContextRegistry::retainCurrent();
            failures += again == kept && ffglex::ContextRegistry::isCurrent(again) ? 0 : 1;
            failures += ffglex::ContextRegistry::current() == kept ? 0 : 1;
            failures += ffglex::ContextRegistry::size() >= 1 ? 0 : 1;
            ffglex::ContextRegistry::release(again);
        }
        ffglex::ContextRegistry::release(kept);
        for (int i = 0; i < 100; ++i)  // the last holder each time: the record goes and comes back
            ffglex::ContextRegistry::release(ffglex::ContextRegistry::retainCurrent());
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ffglex::ContextRegistry::size(), 0u);
}

}  // namespace
