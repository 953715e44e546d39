// A host that frees a layer's instance on another thread, under that thread's context, while the
// thread that made it keeps rendering its other layer: one freeing thread has a context of its
// own, the other one of the renderer's share group. What the freed instance gives up either goes
// at once in the freeing context (what the group shares) or waits in the context registry for the
// renderer's next frame there, so both threads reach the same records at once. Meanwhile a further
// context of the group comes and goes in the registry, as a short-lived output's would. Under
// ThreadSanitizer (scripts/test.sh) any unguarded access fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "ffgl/Dispatch.h"
#include "gpu/ContextIdentity.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ProgramCache.h"
#include "gpu/TargetPool.h"
#include "support/EglContexts.h"
#include "support/InProcessHost.h"
#include "support/StartLine.h"

namespace {

using zdtest::InProcessOutput;

constexpr int kRounds = 6;

// Instances handed from the renderer to a freeing thread.
class Handoff {
public:
    void give(void* instance)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(instance);
        changed_.notify_all();
    }
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // The next instance to free; null once closed and empty.
    void* take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
        if (waiting_.empty())
            return nullptr;
        void* instance = waiting_.front();
        waiting_.pop_front();
        return instance;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<void*> waiting_;
    bool closed_ = false;
};

void freeingThread(void* shareWith, Handoff& handoff, std::atomic<int>& failures, zdtest::StartLine& start)
{
    std::string error;
    auto context = zdtest::EglContext::create(shareWith, &error);
    start.arriveAndWait();
    failures += context ? 0 : 1;
    FFMixed none;
    none.PointerValue = nullptr;
    while (void* instance = handoff.take())
        failures += ffgl::dispatch(ffgl::FF_DEINSTANTIATE_GL, none, instance).UIntValue == ffgl::FF_SUCCESS ? 0 : 1;
}

// Joins the group's records and leaves them again, over and over, until told to stop.
void comingAndGoing(void* shareWith, const std::atomic<bool>& rendering, std::atomic<int>& failures,
                    zdtest::StartLine& start)
{
    std::string error;
    auto context = zdtest::EglContext::create(shareWith, &error);
    start.arriveAndWait();
    failures += context ? 0 : 1;
    while (context && rendering.load()) {
        const ffglex::ContextId id = ffglex::ContextRegistry::retainCurrent();
        failures += id.known() ? 0 : 1;
        ffglex::ContextRegistry::release(id);
        std::this_thread::yield();
    }
}

TEST(ForeignFree, InstancesFreedUnderOtherThreadsContextsWhileTheirOwnerKeepsRendering)
{
    std::atomic<int> failures{0};
    std::string error;
    auto own = zdtest::EglContext::create(nullptr, &error);
    ASSERT_TRUE(own) << error;
    InProcessOutput kept;
    ASSERT_TRUE(kept.open(40, 24));
    kept.set("Render_Scale", 3.0f);
    kept.set("Material", 11.0f);
    kept.set("Debris", 1.0f);
    ASSERT_EQ(kept.process(1.0), ffgl::FF_SUCCESS);  // the programs are built before the threads start

    Handoff alone, grouped;
    std::atomic<bool> rendering{true};
    zdtest::StartLine start(4);
    std::thread loneFreer(freeingThread, nullptr, std::ref(alone), std::ref(failures), std::ref(start));
    std::thread groupFreer(freeingThread, own->handle(), std::ref(grouped), std::ref(failures), std::ref(start));
    std::thread visitor(comingAndGoing, own->handle(), std::cref(rendering), std::ref(failures), std::ref(start));
    start.arriveAndWait();
    for (int round = 0; round < kRounds; ++round) {
        InProcessOutput layer;
        if (!layer.open(40, 24)) {
            ++failures;
            break;
        }
        layer.set("Render_Scale", 3.0f);
        layer.set("Material", 11.0f);
        layer.set("Debris", 1.0f);
        failures += layer.process(1.0 + round / 30.0) == ffgl::FF_SUCCESS ? 0 : 1;
        layer.releaseHostObjects();
        (round % 2 ? grouped : alone).give(layer.instance);
        for (int f = 0; f < 3; ++f)
            failures += kept.process(1.0 + (round * 3 + f) / 30.0) == ffgl::FF_SUCCESS ? 0 : 1;
    }
    alone.close();
    grouped.close();
    loneFreer.join();
    groupFreer.join();
    rendering = false;
    visitor.join();
    failures += kept.process(2.0) == ffgl::FF_SUCCESS ? 0 : 1;
    EXPECT_EQ(ffglex::ContextRegistry::abandonedCount(), 0u) << "the owner's frame deletes what waited for it";
    EXPECT_TRUE(kept.free());
    kept.releaseHostObjects();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(ffgl::liveInstanceCount(), 0u);
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), 0u);
    EXPECT_EQ(ffglex::TargetPool::size(), 0u);
    EXPECT_EQ(ffglex::ContextRegistry::size(), 0u);
    EXPECT_TRUE(ffglex::liveGLObjects().allZero());
}

}  // namespace
