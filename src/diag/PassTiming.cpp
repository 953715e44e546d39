/*
 * Times a frame's passes by group with time-elapsed queries kept in a ring of query sets, so a
 * frame never waits for the GPU. Each set is filled in one frame, marked pending, and harvested in
 * a later frame once all its used queries are ready. A per-thread slot lets beginGroup calls made
 * deep in the frame reach the frame's timer. Each begin closes the running group, so the groups
 * split the frame between their marks. PassTotals sums harvested samples from every instance and
 * posts a line of averages to the error stream every kFramesPerLine frames.
 */
#include "diag/PassTiming.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/Platform.h"
#include "platform/ThreadSlots.h"

namespace diag {
namespace {

constexpr double kNanosPerMilli = 1e6;

// Read once, during static initialisation of the library.
const bool g_passTimesAtLoad = platform::envIsSet("FX_PASS_TIMES");

// The timer of the frame running on each thread, for the group marks made deep in the frame.
platform::ThreadSlots<PassTimer*>& frameTimers()
{
    static platform::ThreadSlots<PassTimer*> timers;
    return timers;
}

}  // namespace

bool passTimesAtLoad() { return g_passTimesAtLoad; }

void beginGroup(Group group)
{
    // With no timer on this thread (timing off, or no frame running) this does nothing.
    if (PassTimer* timer = frameTimers().get())
        timer->begin(group);
}

void PassSamples::add(const PassSamples& other)
{
    for (int g = 0; g < kGroupCount; ++g) {
        ms[g] += other.ms[g];
        count[g] += other.count[g];
    }
}

std::string formatPassLine(const PassSamples& sums)
{
    double average[kGroupCount];
    // Groups with no samples show 0.000 instead of dividing by zero.
    for (int g = 0; g < kGroupCount; ++g)
        average[g] = sums.count[g] > 0 ? sums.ms[g] / sums.count[g] : 0.0;
    char line[512];
    const int length = std::snprintf(
        line, sizeof line, "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
        average[0], average[1], average[2], average[3], average[4], average[5], average[6], average[7]);
    // snprintf returns the untruncated length, so the length is capped at the buffer's last usable
    // byte. A negative result gives an empty line, which addFrame does not post.
    return length > 0 ? std::string(line, std::min(static_cast<size_t>(length), sizeof line - 1)) : std::string();
}

void PassTotals::addFrame(const PassSamples& harvested)
{
    std::string line;
    {
        // The line is formatted under the lock but posted after it, so a slow post never holds up
        // other instances.
        std::lock_guard<std::mutex> lock(mutex_);
        sums_.add(harvested);
        if (++frames_ % kFramesPerLine == 0) {
            line = formatPassLine(sums_);
            sums_ = PassSamples();
        }
    }
    if (!line.empty())
        streams_->post(Stream::Error, std::move(line));
}

void PassTimer::startFrame()
{
    if (!enabled_)
        return;
    frameTimers().set(this);
    closeSet();  // left open by a frame that never finished
    // With another elapsed query open in the context, beginElapsed would fail, so this frame goes
    // untimed.
    if (queries_->elapsedRunning())
        return;
    if (!made_ && !makeQueries())
        return;
    QuerySet& set = sets_[ring_];
    // A set still waiting for results is not reused, so the frame goes untimed rather than
    // overwrite queries the GPU has not answered yet.
    if (set.pending)
        return;
    for (bool& used : set.used)
        used = false;
    current_ = ring_;
}

void PassTimer::begin(Group group)
{
    const int g = static_cast<int>(group);
    if (current_ < 0 || open_ == g)  // a group begun again while it runs goes on
        return;
    // Only one elapsed query can run at a time, so the open group ends where the new one begins.
    if (open_ >= 0)
        queries_->endElapsed();
    queries_->beginElapsed(sets_[current_].query[g]);
    sets_[current_].used[g] = true;
    open_ = g;
}

void PassTimer::endFrame()
{
    if (!enabled_)
        return;
    closeSet();
    // harvest collects every pending set that is complete by now, from earlier frames as well as
    // this one.
    totals_->addFrame(harvest());
    leaveThread();
}

void PassTimer::leaveThread()
{
    if (frameTimers().get() == this)
        frameTimers().set(nullptr);
}

void PassTimer::closeSet()
{
    if (open_ >= 0)
        queries_->endElapsed();
    open_ = -1;
    if (current_ < 0)
        return;
    sets_[current_].pending = true;
    // With kSets sets, a set comes round again only kSets frames later, and is used then only if
    // it has been harvested.
    ring_ = (ring_ + 1) % kSets;
    current_ = -1;
}

bool PassTimer::makeQueries()
{
    made_ = true;
    for (QuerySet& set : sets_) {
        for (GLuint& query : set.query) {
            query = queries_->make();
            // One missing name marks the whole attempt failed. release then deletes the names that
            // were made, and the next startFrame tries again.
            made_ = made_ && query != 0;
        }
        set.pending = false;
    }
    ring_ = 0;
    if (!made_)
        release();
    return made_;
}

bool PassTimer::complete(const QuerySet& set)
{
    // A set counts only once every group it used has its result, so no set is ever half counted.
    for (int g = 0; g < kGroupCount; ++g)
        if (set.used[g] && !queries_->ready(set.query[g]))
            return false;
    return true;
}

PassSamples PassTimer::harvest()
{
    PassSamples samples;
    for (QuerySet& set : sets_) {
        if (!set.pending || !complete(set))
            continue;
        for (int g = 0; g < kGroupCount; ++g)
            if (set.used[g]) {
                // Nanoseconds become milliseconds; for example, 2500000 ns adds 2.5 ms.
                samples.ms[g] += static_cast<double>(queries_->result(set.query[g])) / kNanosPerMilli;
                ++samples.count[g];
            }
        // Cleared so that this ring slot can take a new frame.
        set.pending = false;
    }
    return samples;
}

void PassTimer::release()
{
    for (QuerySet& set : sets_) {
        for (GLuint& query : set.query)
            queries_->destroy(query);
        set = QuerySet();
    }
    made_ = false;
    ring_ = 0;
    current_ = -1;
    open_ = -1;
    // Also clears this thread's slot, so beginGroup cannot reach a released timer.
    leaveThread();
}

}  // namespace diag
