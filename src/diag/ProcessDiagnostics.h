#pragma once
// The diagnostics state the whole process shares, and the background thread its jobs run on.
#include <string>

#include "diag/PassTiming.h"
#include "diag/PerfShared.h"

namespace diag {

PerfShared& processPerfShared();
PassTotals& processPassTotals();

// A shader compiler or linker message, on the debugger's channel and standard output, written on
// the caller's thread within the streams' bound (lost, counted and told, when they take nothing).
void writeCompilerMessage(const std::string& message);

// Runs what the background was handed, ends its thread and passes its messages on to the host's
// log. For the host's thread when the last instance is gone and at de-initialise; a later line
// starts the thread again.
void stopBackground();

}  // namespace diag
