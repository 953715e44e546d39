#pragma once
// The diagnostics state the whole process shares, and the background thread its jobs run on.
#include "diag/PassTiming.h"
#include "diag/PerfShared.h"

namespace diag {

PerfShared& processPerfShared();
PassTotals& processPassTotals();

// Runs what the background was handed, ends its thread and passes its messages on to the host's
// log. For the host's thread when the last instance is gone and at de-initialise; a later line
// starts the thread again.
void stopBackground();

}  // namespace diag
