// An instance freed on the render thread while the host's interface thread still calls on it: a
// call either completes on a live instance or fails cleanly, and nothing touches freed memory
// (under ThreadSanitizer and AddressSanitizer any such touch fails the run).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ffgl/Dispatch.h"
#include "support/EglContexts.h"
#include "support/InProcessHost.h"
#include "support/InstanceLifetime.h"

namespace {

using zdtest::InProcessOutput;

constexpr int kCycles = 12;

// Makes, renders and frees the layer's instance kCycles times; the handle stays published after
// the free until the next one replaces it, as a host's interface may hold on to it. Another
// instance lives throughout, as another layer would, so that the cycles build no programs.
void renderThread(std::atomic<void*>& published, std::atomic<int>& failures, zdtest::StartLine& start)
{
    std::string error;
    auto context = zdtest::EglContext::create(nullptr, &error);
    InProcessOutput other;
    if (!context || !other.open(32, 18)) {
        ++failures;
        start.arriveAndWait();
        return;
    }
    start.arriveAndWait();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        InProcessOutput layer;
        if (!layer.open(48, 27)) {
            ++failures;
            break;
        }
        published = layer.instance;
        failures += layer.process(1.0 + cycle / 60.0) == ffgl::FF_SUCCESS ? 0 : 1;
        failures += layer.free() ? 0 : 1;
        layer.releaseHostObjects();
        std::this_thread::yield();
    }
    failures += other.free() ? 0 : 1;
    other.releaseHostObjects();
}

TEST(InstanceLifetime, InterfaceCallsMeetFreesOnTheRenderThreadAndFailCleanlyOnceTheInstanceIsGone)
{
    std::atomic<void*> published{nullptr};
    std::atomic<bool> rendering{true};
    std::atomic<int> failures{0};
    zdtest::StartLine start(2);
    zdtest::InterfaceCalls seen;
    std::thread interface([&] {
        seen = zdtest::runInterfaceThread(ffgl::dispatch, zdtest::zedoDovoParameterIndex("Amount"), published,
                                          rendering, start);
    });
    renderThread(published, failures, start);
    rendering = false;
    interface.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(seen.answered, 0) << "the interface never reached a live instance";
    EXPECT_EQ(seen.wrong, "") << "a display text that no value set gives";
    EXPECT_EQ(ffgl::liveInstanceCount(), 0u);
}

}  // namespace
