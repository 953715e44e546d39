#include "diag/WorkerThread.h"

#include <condition_variable>
#include <deque>
#include <utility>

#include "platform/Platform.h"

namespace diag {

// One thread's life: its queue and its end. A stopped session's thread drains its own queue while
// a new session may already serve new jobs.
struct WorkerThread::Session {
    std::mutex mutex;
    std::condition_variable wake;  // a job arrived, or stop
    std::condition_variable idle;  // the queue ran empty
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    platform::Thread* thread = nullptr;
};

WorkerThread::~WorkerThread()
{
    if (platform::staticDestructorsMayJoin())
        stop();
}

void WorkerThread::run(void* argument)
{
    Session& s = *static_cast<Session*>(argument);
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return !s.jobs.empty() || s.stopping; });
        if (s.jobs.empty())
            break;
        Job job = std::move(s.jobs.front());
        s.jobs.pop_front();
        s.busy = true;
        lock.unlock();
        job();
        job = nullptr;  // what it holds goes here, outside the lock
        lock.lock();
        s.busy = false;
        if (s.jobs.empty())
            s.idle.notify_all();
    }
    s.idle.notify_all();
}

std::shared_ptr<WorkerThread::Session> WorkerThread::session(bool start)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ && start) {
        auto made = std::make_shared<Session>();
        made->thread = platform::startThread(&WorkerThread::run, made.get());
        if (made->thread)
            session_ = std::move(made);
    }
    return session_;
}

bool WorkerThread::post(Job job)
{
    const std::shared_ptr<Session> s = session(true);
    if (!s)
        return false;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->stopping || s->jobs.size() >= capacity_)
            return false;
        s->jobs.push_back(std::move(job));
    }
    s->wake.notify_one();
    return true;
}

void WorkerThread::stop()
{
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        s = std::move(session_);
    }
    if (!s)
        return;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->stopping = true;
    }
    s->wake.notify_one();
    platform::joinThread(s->thread);
}

void WorkerThread::flush()
{
    const std::shared_ptr<Session> s = session(false);
    if (!s)
        return;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->idle.wait(lock, [&] { return s->jobs.empty() && !s->busy; });
}

bool WorkerThread::running() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return session_ != nullptr;
}

}  // namespace diag
