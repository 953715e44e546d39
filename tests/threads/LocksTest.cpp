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
#include "platform/Platform.h"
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

// A host whose new context comes back behind a destroyed one's handle value, on each thread its
// own value: set while a context of the churn below is current on the thread.
thread_local void* t_reusedHandle = nullptr;
void* reusedHandleSource() { return t_reusedHandle ? t_reusedHandle : platform::currentGLContext(); }

// Each thread with its own context: records made, proven, looked up and dropped over and over,
// next to one record per thread that stays; then, at once on both threads, records whose last
// holder goes (the record and its share group go and come back), and contexts destroyed while a
// record is held, whose successor behind the same handle value finds it gone.
TEST(Locks, ContextRecordsOfSeveralThreadsAtOnce)
{
    {
        auto loader = zdtest::EglContext::create();  // the GL entry points, once for the process
        ASSERT_TRUE(loader && ffglex::loadOpenGL41());
    }
    ffglex::ContextRegistry::setHandleSource(reusedHandleSource);
    zdtest::StartLine start(2), comeAndGo(2), replace(2);
    std::atomic<int> failures{0};
    const auto work = [&] {
        std::string error;
        auto context = zdtest::EglContext::create(nullptr, &error);
        const ffglex::ContextId kept = ffglex::ContextRegistry::retainCurrent();
        start.arriveAndWait();
        for (int i = 0; context && i < 400; ++i) {
            const ffglex::ContextId again = ffglex::ContextRegistry::retainCurrent();
            failures += again == kept && ffglex::ContextRegistry::isCurrent(again) ? 0 : 1;
            failures += ffglex::ContextRegistry::current() == kept ? 0 : 1;
            failures += ffglex::ContextRegistry::size() >= 1 ? 0 : 1;
            ffglex::ContextRegistry::release(again);
        }
        ffglex::ContextRegistry::release(kept);
        comeAndGo.arriveAndWait();
        for (int i = 0; context && i < 100; ++i)  // the last holder each time
            ffglex::ContextRegistry::release(ffglex::ContextRegistry::retainCurrent());
        context.reset();
        replace.arriveAndWait();
        int standIn = 0;
        for (int i = 0; i < 4; ++i) {
            auto doomed = zdtest::EglContext::create(nullptr, &error);
            t_reusedHandle = &standIn;
            const ffglex::ContextId held = ffglex::ContextRegistry::retainCurrent();
            t_reusedHandle = nullptr;
            doomed.reset();
            auto next = zdtest::EglContext::create(nullptr, &error);
            t_reusedHandle = &standIn;
            const ffglex::ContextId fresh = ffglex::ContextRegistry::retainCurrent();
            failures += doomed || !next || !held.known() || fresh == held || !fresh.known() ? 1 : 0;
            ffglex::ContextRegistry::release(held);
            ffglex::ContextRegistry::release(fresh);
            t_reusedHandle = nullptr;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    ffglex::ContextRegistry::setHandleSource(nullptr);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ffglex::ContextRegistry::size(), 0u);
    EXPECT_EQ(ffglex::ContextRegistry::abandonedCount(), 0u);
}

}  // namespace
