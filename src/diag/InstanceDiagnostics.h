#pragma once
// The diagnostics of one effect instance, as the frame pipeline calls them: the performance log
// and pass timing. Off, they cost one clock read per frame and a few branches.
#include <string>

#include "diag/GpuQueries.h"
#include "diag/PassTiming.h"
#include "diag/PerfLog.h"
#include "diag/PerfShared.h"
#include "diag/Services.h"

namespace diag {

// What an instance's diagnostics talk to.
struct Wiring {
    Services* services = nullptr;
    GpuQueries* queries = nullptr;
    PerfShared* perf = nullptr;
    PassTotals* passTotals = nullptr;
    bool passTiming = false;
    std::string pluginName;  // the name column of perf.log
};

// The system's services, GL, the process-wide state, pass timing as FX_PASS_TIMES was at load and
// the plugin's registered name.
Wiring processWiring();

class InstanceDiagnostics {
public:
    InstanceDiagnostics() : InstanceDiagnostics(processWiring()) {}
    explicit InstanceDiagnostics(const Wiring& wiring);

    // Checks the switch and starts the frame; this thread's timing groups go to this instance.
    void startFrame();
    // Ends the frame's pass timing, then finishes the performance log's frame.
    void finishFrame(int viewportWidth, int viewportHeight, double renderScale);
    void leaveThread() { passTimer_.leaveThread(); }
    // GL de-initialise (the instance's context current): deletes every query.
    void release();

    const PerfLog& perfLog() const { return perfLog_; }

private:
    PerfLog perfLog_;
    PassTimer passTimer_;
};

// One frame's diagnostics inside the frame pipeline: started where the scope is made, finished by
// finish() at the end of a successful frame. However the frame ends, timing groups on this
// thread stop reaching the instance with the scope.
class FrameScope {
public:
    explicit FrameScope(InstanceDiagnostics& diagnostics) : diagnostics_(diagnostics) { diagnostics_.startFrame(); }
    ~FrameScope() { diagnostics_.leaveThread(); }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

    void finish(int viewportWidth, int viewportHeight, double renderScale)
    {
        diagnostics_.finishFrame(viewportWidth, viewportHeight, renderScale);
    }

private:
    InstanceDiagnostics& diagnostics_;
};

}  // namespace diag
