#pragma once
// The plugin's background thread for diagnostics jobs. It starts with the first job, so a process
// without diagnostics never has it. Handing a job over takes a lock that is only ever held to
// push or pop the queue, never while a job runs; when too many jobs wait, new ones are dropped.
//
// stop() lets the thread run what was handed over and end, and waits for that at most a short
// bound: a host's call (the last free, de-initialise, unloading, exit) never waits long for a file
// or a stream. A thread that is not done by then, stuck in a slow file call say, is left to finish
// alone (platform::abandonThread keeps the library's code loaded for it); a later job starts a new
// one. The plugin stops it when the last instance is freed and at de-initialise, never inside the
// library's unloading on Windows (see platform::joinThread).
#include <cstddef>
#include <memory>
#include <mutex>

#include "diag/Background.h"

namespace diag {

class WorkerThread final : public Background {
public:
    static constexpr size_t kDefaultCapacity = 256;
    static constexpr double kStopBound = 0.25;  // seconds stop() waits for the thread

    explicit WorkerThread(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    bool post(Job job) override;
    // True when the thread ended within the bound; false when it was left to finish alone.
    bool stop();
    // Waits until every job handed over so far has run (tests).
    void flush();
    bool running() const;

private:
    struct Session;
    static void run(void* session);
    std::shared_ptr<Session> session(bool start);

    const size_t capacity_;
    mutable std::mutex mutex_;  // guards session_
    std::shared_ptr<Session> session_;
};

}  // namespace diag
