// The diagnostics' background thread: jobs run in order away from the thread that hands them over,
// handing over never waits (not even behind a job that hangs), and stop runs what was handed over
// before it ends the thread, waiting no longer than its bound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "diag/WorkerThread.h"

namespace {

// A gate a job waits at until the test opens it.
class Gate {
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void waitUntilReached()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return reached_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false, open_ = false;
};

TEST(WorkerThread, RunsJobsInOrderOnItsOwnThreadAndStopRunsWhatWasHandedOver)
{
    diag::WorkerThread worker;
    EXPECT_FALSE(worker.running()) << "no thread before the first job";
    std::vector<int> order;  // written by the worker only, read after stop
    std::thread::id ranOn;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(worker.post([&, i] {
            order.push_back(i);
            ranOn = std::this_thread::get_id();
        }));
    EXPECT_TRUE(worker.running());
    worker.stop();
    EXPECT_FALSE(worker.running());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_NE(ranOn, std::this_thread::get_id());

    // A job after stop starts a new thread.
    std::atomic<bool> again{false};
    ASSERT_TRUE(worker.post([&] { again = true; }));
    worker.flush();
    EXPECT_TRUE(again);
    worker.stop();
}

TEST(WorkerThread, HandingOverNeverWaitsForAJobThatHangsAndDropsWhatDoesNotFit)
{
    diag::WorkerThread worker(8);
    Gate gate;
    ASSERT_TRUE(worker.post([&] { gate.wait(); }));
    gate.waitUntilReached();

    // Handed over from another thread, so that a hand-over that waits fails instead of hanging.
    std::atomic<int> ran{0};
    auto handOver = std::async(std::launch::async, [&] {
        int accepted = 0;
        for (int i = 0; i < 100; ++i)
            accepted += worker.post([&] { ++ran; }) ? 1 : 0;
        return accepted;
    });
    const bool cameBack = handOver.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    gate.open();
    EXPECT_TRUE(cameBack) << "handing over waited for the job that hangs";
    EXPECT_EQ(handOver.get(), 8) << "as many as fit wait; the rest are dropped";
    worker.stop();
    EXPECT_EQ(ran.load(), 8);
}

// A job stuck in a slow file call must not hold up the host's call that stops the thread: stop
// gives up after its bound and the thread finishes alone, while new jobs get a thread of their own.
TEST(WorkerThread, StopWaitsOnlyItsBoundForAJobThatHangsAndLeavesTheThreadToFinishAlone)
{
    diag::WorkerThread worker;
    Gate gate;
    std::atomic<bool> finished{false};
    ASSERT_TRUE(worker.post([&] {
        gate.wait();
        finished = true;
    }));
    gate.waitUntilReached();

    auto stopping = std::async(std::launch::async, [&] { return worker.stop(); });
    const bool cameBack = stopping.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    if (!cameBack)
        gate.open();
    ASSERT_TRUE(cameBack) << "stop waited for the job that hangs";
    EXPECT_FALSE(stopping.get()) << "the thread could not have ended";
    EXPECT_FALSE(worker.running());

    std::atomic<bool> ran{false};
    ASSERT_TRUE(worker.post([&] { ran = true; }));
    worker.flush();
    EXPECT_TRUE(ran.load()) << "a new job waited behind the abandoned one";

    gate.open();
    for (int wait = 0; !finished && wait < 200; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(finished.load()) << "the abandoned thread never finished its job";
    EXPECT_TRUE(worker.stop());
}

}  // namespace
