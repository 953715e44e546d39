#pragma once
// One value per thread, without thread_local storage: a host may unload the plugin while threads
// that called it live on, and their dynamic TLS blocks would then point into a library that is
// gone (sanitizers and some C runtimes trip over that). A short locked list serves instead; while
// no thread holds a value, reading costs one atomic load.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

template <typename T>
class ThreadSlots {
public:
    // The calling thread's value; T{} when it has none.
    T get() const
    {
        if (count_.load(std::memory_order_acquire) == 0)
            return T{};
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = find();
        return it != slots_.end() ? it->second : T{};
    }

    // Sets the calling thread's value; T{} gives the slot up.
    void set(T value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = find();
        if (value == T{}) {
            if (it != slots_.end())
                slots_.erase(it);
        } else if (it != slots_.end()) {
            it->second = value;
        } else {
            slots_.emplace_back(std::this_thread::get_id(), value);
        }
        count_.store(slots_.size(), std::memory_order_release);
    }

private:
    using Slot = std::pair<std::thread::id, T>;
    typename std::vector<Slot>::const_iterator find() const
    {
        return std::find_if(slots_.begin(), slots_.end(),
                            [](const Slot& s) { return s.first == std::this_thread::get_id(); });
    }
    typename std::vector<Slot>::iterator find()
    {
        return std::find_if(slots_.begin(), slots_.end(),
                            [](const Slot& s) { return s.first == std::this_thread::get_id(); });
    }

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::atomic<size_t> count_{0};
};

}  // namespace platform
