// A host that renders several outputs on several threads, each thread with its own GL context:
// every thread makes instances, renders them at changing sizes (half scale, debris, resizes) and
// frees them, over and over, while another thread sets their parameters. Everything the process
// shares (the GL loader set-up, program cache, target pool, context records, diagnostics) meets
// here at once. Under ThreadSanitizer (scripts/test.sh) any unguarded access fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ffgl/Dispatch.h"
#include "gpu/ContextIdentity.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ProgramCache.h"
#include "gpu/TargetPool.h"
#include "support/EglContexts.h"
#include "support/InProcessHost.h"
#include "support/StartLine.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using zdtest::InProcessOutput;

constexpr int kRenderThreads = 2;
constexpr int kRounds = 3;

// Live instances that the parameter thread may set; taken off before they are freed.
class Board {
public:
    void put(void* instance)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.push_back(instance);
    }
    void take(void* instance)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(std::remove(live_.begin(), live_.end(), instance), live_.end());
    }
    // Sets a parameter of one live instance, if any; the instance stays live meanwhile.
    bool setOne(std::mt19937& random)
    {
        struct Setting {
            const char* name;
            float values[3];
        };
        static const Setting settings[] = {{"Render_Scale", {3.0f, 1.0f, 2.0f}},
                                           {"Material", {11.0f, 1e9f, 0.0f}},
                                           {"Amount", {0.6f, 0.0f, 1.0f}},
                                           {"Debris", {1.0f, 0.5f, 0.0f}}};
        std::lock_guard<std::mutex> lock(mutex_);
        if (live_.empty())
            return false;
        void* instance = live_[random() % live_.size()];
        const Setting& s = settings[random() % std::size(settings)];
        zdtest::setParameter(instance, s.name, s.values[random() % 3]);
        zdtest::getParameter(instance, s.name);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<void*> live_;
};

void renderThread(int index, Board& board, std::atomic<int>& failures, zdtest::StartLine& start)
{
    std::string error;
    auto context = zdtest::EglContext::create(nullptr, &error);
    start.arriveAndWait();
    if (!context) {
        ++failures;
        return;
    }
    for (int round = 0; round < kRounds; ++round) {
        InProcessOutput outputs[2];
        for (int o = 0; o < 2; ++o) {
            if (!outputs[o].open(40 + 8 * index, 24 + 4 * o)) {
                ++failures;
                return;
            }
            outputs[o].set("Scope", 1.0f);
            outputs[o].set("Rate", 0.0f);
            outputs[o].set("Render_Scale", o == 0 ? 3.0f : 1.0f);
            outputs[o].set("Material", o == 0 ? 11.0f : 7.0f);
            outputs[o].set("Debris", 1.0f);
            board.put(outputs[o].instance);
        }
        for (int f = 0; f < 6; ++f) {
            if (f == 3)
                for (InProcessOutput& out : outputs)
                    out.resize(out.width + 16, out.height + 8);
            for (InProcessOutput& out : outputs)
                failures += out.process(1.0 + (round * 6 + f) / 30.0) == ffgl::FF_SUCCESS ? 0 : 1;
        }
        for (InProcessOutput& out : outputs) {
            board.take(out.instance);
            failures += out.free() ? 0 : 1;
            out.releaseHostObjects();
        }
    }
    failures += glGetError() == GL_NO_ERROR ? 0 : 1;
}

// With the performance log on in a folder of the test's own, its scans and lines go on too.
class RenderThreads : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.made());
        fs::create_directories(root_ / "VekFX");
        setenv("XDG_DOCUMENTS_DIR", root_.c_str(), 1);
        setenv("FX_PERF", "1", 1);
    }
    void TearDown() override
    {
        unsetenv("FX_PERF");
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    const zdtest::TempFolder temp_{"zd-threads"};
    const fs::path root_ = temp_.path();
};

TEST_F(RenderThreads, ThreadsWithTheirOwnContextsMakeRenderResizeAndFreeInstancesAtOnce)
{
    Board board;
    std::atomic<int> failures{0};
    std::atomic<bool> rendering{true};
    zdtest::StartLine start(kRenderThreads + 1);
    std::thread setter([&] {
        std::mt19937 random(7);
        start.arriveAndWait();
        while (rendering)
            if (!board.setOne(random))
                std::this_thread::yield();
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kRenderThreads; ++t)
        threads.emplace_back(renderThread, t, std::ref(board), std::ref(failures), std::ref(start));
    for (std::thread& t : threads)
        t.join();
    rendering = false;
    setter.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ffgl::liveInstanceCount(), 0u);
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), 0u);
    EXPECT_EQ(ffglex::TargetPool::size(), 0u);
    EXPECT_EQ(ffglex::ContextRegistry::size(), 0u);
    EXPECT_TRUE(ffglex::liveGLObjects().allZero());
    FFMixed none;
    none.UIntValue = 0;
    EXPECT_EQ(ffgl::dispatch(ffgl::FF_DEINITIALISE, none, nullptr).UIntValue, ffgl::FF_SUCCESS);
}

}  // namespace
