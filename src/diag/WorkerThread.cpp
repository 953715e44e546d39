#include "diag/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <utility>

#include "platform/Platform.h"

namespace diag {

// One thread's life: its queue and its end. A stopped session's thread drains its own queue while
// a new session may already serve new jobs. The thread holds its session itself, so that a thread
// left to finish alone never uses a session that is gone.
struct WorkerThread::Session {
    std::mutex mutex;
    std::condition_variable wake;  // a job arrived, or stop
    std::condition_variable idle;  // the queue ran empty, or the thread is done
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    bool done = false;  // the thread runs no more of this library's work
    platform::Thread* thread = nullptr;
};

WorkerThread::~WorkerThread()
{
    if (platform::staticDestructorsMayJoin())
        stop();
}

void WorkerThread::run(void* argument)
{
    const std::unique_ptr<std::shared_ptr<Session>> held(static_cast<std::shared_ptr<Session>*>(argument));
    Session& s = **held;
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
    s.done = true;
    s.idle.notify_all();
}

std::shared_ptr<WorkerThread::Session> WorkerThread::session(bool start)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_ && start) {
        auto made = std::make_shared<Session>();
        auto* held = new std::shared_ptr<Session>(made);
        made->thread = platform::startThread(&WorkerThread::run, held);
        if (!made->thread)
            delete held;
        else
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

bool WorkerThread::stop()
{
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        s = std::move(session_);
    }
    if (!s)
        return true;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->stopping = true;
    s->wake.notify_one();
    const bool done = s->idle.wait_for(lock, std::chrono::duration<double>(kStopBound), [&] { return s->done; });
    lock.unlock();
    if (done)
        platform::joinThread(s->thread);  // past its last job: it only returns now
    else
        platform::abandonThread(s->thread);
    return done;
}

void WorkerThread::flush()
{
    const std::shared_ptr<Session> s = session(false);
    if (!s)
        return;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->idle.wait(lock, [&] { return (s->jobs.empty() && !s->busy) || s->done; });
}

bool WorkerThread::running() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return session_ != nullptr;
}

}  // namespace diag
