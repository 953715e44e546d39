#pragma once
// The performance log of one instance: while the process-wide switch is on, the frame rate, the
// GPU time and the CPU time of the instance's frames, averaged over windows of 5 seconds and
// appended as one line per window to "perf.log". GPU time comes from begin/end timestamps of up
// to four frames in flight, read only once the GPU has them, so the log never waits for it.
#include <string>

#include "diag/GpuQueries.h"
#include "diag/PerfShared.h"
#include "diag/PerfWindow.h"
#include "diag/Services.h"

namespace diag {

constexpr double kCheckPeriod = 3.0;  // seconds between two looks of an instance at the switch

class PerfLog {
public:
    PerfLog(Services& services, PerfShared& shared, GpuQueries& queries, std::string pluginName);

    // Near the start of a frame: looks at the switch when due, and starts measuring the frame.
    void startFrame();
    // At the end of a successful frame: ends its measurement and writes the window when it is due.
    // width, height: the host viewport of the frame; scale: its render scale.
    void finishFrame(int width, int height, double scale);
    // GL de-initialise: deletes the timestamp queries (the switch and the window stay).
    void release();

    bool loggingOn() const { return on_; }
    const PerfWindow& window() const { return window_; }
    const std::string& logFolder() const { return folder_; }

private:
    static constexpr int kSlots = 4;  // frames in flight

    bool checkDue(double now) const;
    void followSwitch(double now);
    bool makeQueries();
    void harvest();

    Services* services_;
    PerfShared* shared_;
    GpuQueries* queries_;
    std::string pluginName_;

    bool on_ = false;
    double nextCheck_ = 0.0;
    std::string folder_;
    PerfWindow window_;
    double frameStart_ = 0.0;

    bool made_ = false;
    GLuint begin_[kSlots] = {};
    GLuint end_[kSlots] = {};
    bool pending_[kSlots] = {};  // end stamp issued, result not read yet
    int ring_ = 0;
    bool stamped_ = false;  // this frame's begin stamp went into the slot at ring_
};

}  // namespace diag
