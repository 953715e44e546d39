/*
 * Builds the shared diagnostics once, on first use, and hands out their parts.
 */
#include "diag/ProcessDiagnostics.h"

#include "diag/WorkerThread.h"

namespace diag {
namespace {

// Destroyed with the library, the worker first: its jobs use the rest.
struct ProcessDiagnostics {
    ProcessDiagnostics()
        : perf(systemServices(), worker), streams(systemServices(), worker, perf.hostMessages()), passTotals(streams)
    {
    }

    PerfShared perf;
    StreamLines streams;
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

void writeCompilerMessage(const std::string& message)
{
    StreamLines& streams = process().streams;
    const std::string line = message + "\n";
    // Written on the caller's thread rather than posted, so the message is out before the caller
    // goes on.
    streams.writeNow(Stream::Debugger, line);
    streams.writeNow(Stream::Output, line);
}

void stopBackground()
{
    ProcessDiagnostics& p = process();
    // stop reports false while a job is still running; the host's log is told, and the relay below
    // passes that on at once.
    if (!p.worker.stop())
        p.perf.hostMessages().tell("the diagnostics' background thread was still busy with a file or a stream (a slow disk, or a "
                                   "stream nobody reads?); it finishes alone, and lines it has not written yet may come late");
    p.perf.relayMessages();
}

}  // namespace diag
