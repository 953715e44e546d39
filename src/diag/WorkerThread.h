#pragma once
// The plugin's background thread for diagnostics jobs. It starts with the first job, so a process
// without diagnostics never has it. Handing a job over takes a lock that is only ever held to
// push or pop the queue, never while a job runs; when too many jobs wait, new ones are dropped.
//
// stop() runs what was handed over, then ends and joins the thread; a later job starts a new one.
// The plugin stops it when the last instance is freed and at de-initialise, never inside the
// library's unloading on Windows (see platform::joinThread).
#include <cstddef>
#include <memory>
#include <mutex>

#include "diag/Background.h"

namespace diag {

class WorkerThread final : public Background {
public:
    static constexpr size_t kDefaultCapacity = 256;

    explicit WorkerThread(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    bool post(Job job) override;
    void stop();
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
