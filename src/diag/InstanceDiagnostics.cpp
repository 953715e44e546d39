/*
 * Wires one instance's diagnostics to the process-wide services and forwards the frame calls to
 * its performance log and pass timer. processWiring gathers the shared objects for each instance
 * built with the default constructor. startFrame starts the perf log, then the pass timer, and
 * finishFrame finishes them in the reverse order. release frees both.
 */
#include "diag/InstanceDiagnostics.h"

#include <algorithm>
#include <iterator>

#include "diag/ProcessDiagnostics.h"
#include "ffgl/PluginRecord.h"

namespace diag {
namespace {

// The 16-byte name field of the registration record, which need not end in a NUL.
std::string registeredName()
{
    const ffgl::PluginRecord* record = ffgl::registeredPlugin();
    // Without a registration record the name column is empty.
    if (!record)
        return std::string();
    const char* name = record->info.PluginName;
    // The name stops at the first NUL or after all 16 bytes. For example, a name filling all 16
    // bytes keeps 16 characters, and one with a NUL at byte 6 keeps 6.
    return std::string(name, std::find(name, name + std::size(record->info.PluginName), '\0'));
}

}  // namespace

Wiring processWiring()
{
    Wiring wiring;
    wiring.services = &systemServices();
    wiring.queries = &glQueries();
    wiring.perf = &processPerfShared();
    wiring.passTotals = &processPassTotals();
    wiring.passTiming = passTimesAtLoad();
    wiring.pluginName = registeredName();
    return wiring;
}

InstanceDiagnostics::InstanceDiagnostics(const Wiring& wiring)
    : perfLog_(*wiring.services, *wiring.perf, *wiring.queries, wiring.pluginName),
      passTimer_(wiring.passTiming, *wiring.queries, *wiring.passTotals)
{
}

void InstanceDiagnostics::startFrame()
{
    perfLog_.startFrame();
    passTimer_.startFrame();
}

void InstanceDiagnostics::finishFrame(int viewportWidth, int viewportHeight, double renderScale)
{
    passTimer_.endFrame();
    perfLog_.finishFrame(viewportWidth, viewportHeight, renderScale);
}

void InstanceDiagnostics::release()
{
    perfLog_.release();
    passTimer_.release();
}

}  // namespace diag
