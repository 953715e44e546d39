#include "diag/ProcessDiagnostics.h"

#include "diag/WorkerThread.h"

namespace diag {
namespace {

// Destroyed with the library, the worker first: its jobs use the rest.
struct ProcessDiagnostics {
    ProcessDiagnostics() : perf(systemServices(), worker), passTotals(systemServices(), worker) {}

    PerfShared perf;
    PassTotals passTotals;
    WorkerThread worker;
};

ProcessDiagnostics& process()
{
    static ProcessDiagnostics diagnostics;
    return diagnostics;
}

}  // namespace

PerfShared& processPerfShared() { return process().perf; }
PassTotals& processPassTotals() { return process().passTotals; }

void stopBackground()
{
    ProcessDiagnostics& p = process();
    p.worker.stop();
    p.perf.relayMessages();
}

}  // namespace diag
