#pragma once
// Pass timing: with FX_PASS_TIMES set when the library is loaded, GPU time-elapsed queries
// bracket eight groups of passes in every frame, and every 30 frames (of all instances together)
// one line of average milliseconds per group goes to standard error.
//
// Each instance times its own frames with its own queries, made in its own GL context and deleted
// with its other GL objects, so no query name ever outlives or leaves the context that made it.
// Results are read only once the GPU has them: a small ring of query sets per instance keeps
// earlier frames in flight, a frame that finds every set still busy goes untimed, and the line
// prints the averages of the frames that completed since the last one. Only the sums and the
// frame count are process-wide.
#include <mutex>
#include <string>

#include "diag/GpuQueries.h"
#include "diag/StreamLines.h"

namespace diag {

// In frame order; each begins where the frame pipeline reaches it, also when its passes are
// skipped in that frame, and ends where the next begins or at the end of the frame. Beginning the
// group that runs already changes nothing (Stab begins before the clean copy of a float input and
// again at the stabilisation stage).
enum class Group { Stab, Fields, Hist, Pre, State, Main, Blit, Debris };
constexpr int kGroupCount = 8;
constexpr int kFramesPerLine = 30;

// FX_PASS_TIMES as it was when the library was loaded.
bool passTimesAtLoad();

// Begins a group in the timed frame running on this thread; nothing when there is none.
void beginGroup(Group group);

// Milliseconds per group and how many frames each sum holds.
struct PassSamples {
    double ms[kGroupCount] = {};
    int count[kGroupCount] = {};
    void add(const PassSamples& other);
};

// "passes ms: stab … debris …" with each group's average (0 without samples), ending in a newline.
std::string formatPassLine(const PassSamples& sums);

// What every instance harvested, and the frames of all instances; safe from several threads. The
// line goes to standard error in the background: a host whose standard error nobody reads must
// not stall a frame (nor the background: see StreamLines).
class PassTotals {
public:
    explicit PassTotals(StreamLines& streams) : streams_(&streams) {}
    PassTotals(const PassTotals&) = delete;
    PassTotals& operator=(const PassTotals&) = delete;

    // One finished frame and the samples harvested with it; every 30th frame writes the line.
    void addFrame(const PassSamples& harvested);

private:
    StreamLines* streams_;
    std::mutex mutex_;
    PassSamples sums_;
    long long frames_ = 0;
};

// The pass timing of one instance.
class PassTimer {
public:
    PassTimer(bool enabled, GpuQueries& queries, PassTotals& totals)
        : enabled_(enabled), queries_(&queries), totals_(&totals)
    {
    }

    bool enabled() const { return enabled_; }
    // Chooses this frame's query set; until endFrame or leaveThread, beginGroup on this thread
    // comes here. A time-elapsed query of the host left running leaves the frame untimed.
    void startFrame();
    void begin(Group group);
    // Ends the last group, harvests what the GPU finished and counts the frame.
    void endFrame();
    void leaveThread();  // beginGroup on this thread no longer reaches this timer
    // GL de-initialise: deletes the queries and forgets the frames in flight.
    void release();

private:
    static constexpr int kSets = 4;  // frames in flight
    struct QuerySet {
        GLuint query[kGroupCount] = {};
        bool used[kGroupCount] = {};
        bool pending = false;  // issued, results not read yet
    };

    bool makeQueries();
    void closeSet();
    bool complete(const QuerySet& set);
    PassSamples harvest();

    bool enabled_;
    GpuQueries* queries_;
    PassTotals* totals_;
    bool made_ = false;
    QuerySet sets_[kSets];
    int ring_ = 0;
    int current_ = -1;  // set of this frame, -1 when the frame is not timed
    int open_ = -1;     // group whose query runs, -1 for none
};

}  // namespace diag
