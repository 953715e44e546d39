#include "diag/PerfLog.h"

#include <algorithm>
#include <utility>

namespace diag {
namespace {

constexpr double kNanosPerMilli = 1e6;

}  // namespace

PerfLog::PerfLog(Services& services, PerfShared& shared, GpuQueries& queries, std::string pluginName)
    : services_(&services), shared_(&shared), queries_(&queries), pluginName_(std::move(pluginName))
{
}

// A next check further ahead than its period means the clock went back: look now.
bool PerfLog::checkDue(double now) const { return now >= nextCheck_ || nextCheck_ - now > kCheckPeriod; }

void PerfLog::followSwitch(double now)
{
    PerfShared::Switch state = shared_->examine(now);
    // A scan on its way reports within moments: look again at the next frame rather than in 3 s.
    nextCheck_ = state.settled ? now + kCheckPeriod : now;
    folder_ = std::move(state.folder);
    if (!state.on) {
        on_ = false;
        return;
    }
    if (!on_)
        window_.restart(now);
    on_ = true;
}

void PerfLog::startFrame()
{
    const double now = services_->monotonicSeconds();
    stamped_ = false;
    if (checkDue(now))
        followSwitch(now);
    if (!on_)
        return;
    shared_->relayMessages();
    frameStart_ = now;
    if (!made_ && !makeQueries())
        return;
    harvest();
    if (!pending_[ring_]) {  // a pending slot leaves this frame without a GPU time
        queries_->stamp(begin_[ring_]);
        stamped_ = true;
    }
}

void PerfLog::finishFrame(int width, int height, double scale)
{
    if (!on_)
        return;
    const double now = services_->monotonicSeconds();
    if (stamped_) {
        queries_->stamp(end_[ring_]);
        pending_[ring_] = true;
        ring_ = (ring_ + 1) % kSlots;
        stamped_ = false;
    }
    window_.addFrame(std::max(0.0, (now - frameStart_) * 1000.0));
    if (window_.clockWentBack(now)) {
        window_.restart(now);  // its figures span a jump of the clock
        return;
    }
    if (!window_.due(now))
        return;
    const PerfLineContext context{services_->localDateTime(), pluginName_, width, height, scale};
    shared_->appendLine(folder_, formatPerfLine(context, window_, now), pluginName_);
    window_.restart(now);
}

bool PerfLog::makeQueries()
{
    made_ = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        begin_[slot] = queries_->make();
        end_[slot] = queries_->make();
        made_ = made_ && begin_[slot] && end_[slot];
        pending_[slot] = false;
    }
    ring_ = 0;
    if (!made_)
        release();
    return made_;
}

// Both stamps of a slot are read once the GPU has them; a slot still on its way stays pending.
void PerfLog::harvest()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!pending_[slot] || !queries_->ready(end_[slot]) || !queries_->ready(begin_[slot]))
            continue;
        const uint64_t begin = queries_->result(begin_[slot]);
        const uint64_t end = queries_->result(end_[slot]);
        pending_[slot] = false;
        if (end > begin)
            window_.addGpuSample(static_cast<double>(end - begin) / kNanosPerMilli);
    }
}

void PerfLog::release()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        queries_->destroy(begin_[slot]);
        queries_->destroy(end_[slot]);
        pending_[slot] = false;
    }
    made_ = false;
    ring_ = 0;
    stamped_ = false;
}

}  // namespace diag
