#pragma once
// The process-wide part of the performance log, shared by every instance: the switch (FX_PERF,
// or a "perf_on" marker in one of the candidate folders) with its scan, the candidate folders,
// and the appends to "perf.log". Instances on several threads may use it at once.
#include <mutex>
#include <string>
#include <vector>

#include "diag/Services.h"

namespace diag {

constexpr double kScanPeriod = 3.0;    // seconds between two scans of the process
constexpr double kScanBackstep = 10.0; // a next scan further ahead than this means the clock went back

class PerfShared {
public:
    explicit PerfShared(Services& services) : services_(&services) {}
    PerfShared(const PerfShared&) = delete;
    PerfShared& operator=(const PerfShared&) = delete;

    struct Switch {
        bool on = false;
        std::string folder;  // receives "perf.log"; empty = the current folder
    };

    // The switch at time now, after a scan when one is due: at most one every 3 s for the whole
    // process, or at once when the clock went back.
    Switch examine(double now);

    // Appends one line to folder + "perf.log". A line that can't be written is lost; the host's
    // log hears of it once, and again only after a line got through in between.
    void appendLine(const std::string& folder, const std::string& line, const std::string& pluginName);

private:
    bool scanDue(double now) const;
    void scan(double now);

    Services* services_;
    std::mutex switchMutex_;
    std::vector<std::string> candidates_;  // made on the first scan; made again only while empty
    double nextScan_ = 0.0;
    bool on_ = false;
    std::string folder_;

    std::mutex fileMutex_;  // one line at a time, so lines of several instances never mix
    bool failing_ = false;
};

PerfShared& processPerfShared();

}  // namespace diag
