#pragma once
// The printed table: one row per (size, scenario) with the measured figure, the copy pass of the
// same size timed alongside it, and their ratio.
#include <string>

#include "BenchOptions.h"
#include "BenchTiming.h"

namespace bench {

// subject: what the middle column measures ("plugin", "fields").
void printTableHeader(const std::string& subject);
void printTableRow(const std::string& size, const std::string& scenario, const PairedTiming& timing);
// A row that could not be measured, with the reason.
void printFailedRow(const std::string& size, const std::string& scenario, const std::string& reason);
// How the figures were taken, with the frame counts of each size.
void printCountsFooter(const Options& options);

}  // namespace bench
