#pragma once
// Threads that start together: each waits until all have arrived, so that what they race for
// meets at once rather than one thread finishing before the next has begun.
#include <condition_variable>
#include <mutex>

namespace zdtest {

class StartLine {
public:
    explicit StartLine(int threads) : waiting_(threads) {}
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0)
            all_.notify_all();
        all_.wait(lock, [&] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable all_;
    int waiting_;
};

}  // namespace zdtest
