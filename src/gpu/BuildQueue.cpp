#include "gpu/BuildQueue.h"

#include <algorithm>
#include <utility>

namespace ffglex {

void BuildQueue::add(Shader& program, std::string vertex, std::string fragment, DrawIn drawIn)
{
    remove(program);
    jobs_.push_back({&program, std::move(vertex), std::move(fragment), std::move(drawIn), false});
}

BuildQueue::Jobs::iterator BuildQueue::find(const Shader& program)
{
    return std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.program == &program; });
}

void BuildQueue::prefer(const Shader& program)
{
    const auto job = find(program);
    if (job != jobs_.end())
        std::rotate(jobs_.begin(), job, job + 1);
}

void BuildQueue::remove(const Shader& program)
{
    const auto job = find(program);
    if (job != jobs_.end())
        jobs_.erase(job);
}

void BuildQueue::clear() { jobs_.clear(); }

bool BuildQueue::holds(const Shader& program) const
{
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.program == &program; });
}

bool BuildQueue::claimStep()
{
    if (stepsThisFrame_ > 0)
        return false;
    ++stepsThisFrame_;
    return true;
}

void BuildQueue::step()
{
    stepsThisFrame_ = 0;
    if (mode_ == Mode::Parallel)
        stepParallel();
    else
        stepSerial();
}

// A rejected request (empty texts, or GL made no objects) leaves the object Empty: nothing to wait
// for. The first compile tells how the driver works: a program still building when its compile call
// has returned is being built beside the render thread.
bool BuildQueue::request(Job& job)
{
    job.requested = true;
    if (!job.program->request(job.vertex, job.fragment))
        return false;
    if (mode_ == Mode::Unknown)
        mode_ = job.program->poll() == BuildState::Building ? Mode::Parallel : Mode::Serial;
    return true;
}

bool BuildQueue::settled(Job& job)
{
    if (job.program->state() == BuildState::Building)
        job.program->poll();
    return job.program->state() != BuildState::Building;
}

void BuildQueue::finish(Jobs::iterator job)
{
    finished_.push_back(job->program);
    jobs_.erase(job);
}

// One step of the first job that can take one: its compile (which a serial driver does inside the
// call) or its draw-in. Jobs whose draw-in must wait let the next job go first.
void BuildQueue::stepSerial()
{
    for (size_t i = 0; i < jobs_.size();) {
        Job& job = jobs_[i];
        const auto at = jobs_.begin() + static_cast<std::ptrdiff_t>(i);
        if (!job.requested) {
            const bool started = request(job);
            ++stepsThisFrame_;
            if (!started || (settled(job) && (!job.drawIn || job.program->state() != BuildState::Ready)))
                finish(at);
            if (mode_ == Mode::Parallel)
                stepParallel();  // the others can start at once
            return;
        }
        if (!settled(job)) {  // only a driver found parallel leaves one building
            ++i;
            continue;
        }
        if (job.program->state() != BuildState::Ready || !job.drawIn) {
            finish(at);
            continue;
        }
        if (job.drawIn(*job.program)) {
            ++stepsThisFrame_;
            finish(at);
            return;
        }
        ++i;
    }
}

// Every compile starts at once; those the driver has finished are settled without waiting, and one
// finished program is drawn in per frame.
void BuildQueue::stepParallel()
{
    for (Job& job : jobs_)
        if (!job.requested)
            request(job);
    bool drewIn = stepsThisFrame_ > 0;
    for (size_t i = 0; i < jobs_.size();) {
        Job& job = jobs_[i];
        if (!settled(job)) {
            ++i;
            continue;
        }
        if (job.program->state() == BuildState::Ready && job.drawIn) {
            if (drewIn || !job.drawIn(*job.program)) {
                ++i;
                continue;
            }
            drewIn = true;
            ++stepsThisFrame_;
        }
        finish(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace ffglex
