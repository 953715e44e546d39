#pragma once
// The process-wide part of the performance log, shared by every instance: the switch (FX_PERF,
// or a "perf_on" marker in one of the candidate folders) with its scan, the candidate folders,
// and the appends to "perf.log". Instances on several threads may use it at once.
//
// No frame ever waits for the file system here: the scans and the appends are jobs for the
// background, and a frame only reads the switch as the last scan left it. Messages for the host's
// log that the jobs leave are passed on by the next instance that looks at the switch or writes a
// line, on the host's own thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "diag/Background.h"
#include "diag/HostMessages.h"
#include "diag/Services.h"

namespace diag {

constexpr double kScanPeriod = 3.0;    // seconds between two scans of the process
constexpr double kScanBackstep = 10.0; // a next scan further ahead than this means the clock went back
// A perf.log that would grow past this moves to perf.log.1 (replacing the older one) and a new one
// starts: the log never takes much more than twice this on disk.
constexpr uint64_t kLogLimitBytes = 1024 * 1024;

class PerfShared {
public:
    PerfShared(Services& services, Background& background)
        : services_(&services), background_(&background), messages_(services)
    {
    }
    PerfShared(const PerfShared&) = delete;
    PerfShared& operator=(const PerfShared&) = delete;

    struct Switch {
        bool on = false;
        std::string folder;  // receives "perf.log"; empty = the current folder
        bool settled = true;  // false while a scan handed over has not reported yet
    };

    // The switch as the last scan left it; hands a scan over when one is due: at most one every
    // 3 s for the whole process, or at once when the clock went back.
    Switch examine(double now);

    // Hands one line over for folder + "perf.log". A line that can't be written is lost; the host's
    // log hears of it once, and again only after a line got through in between. Lines dropped
    // because the background is behind are counted, and the count is told when lines arrive again.
    void appendLine(const std::string& folder, const std::string& line, const std::string& pluginName);

    // Passes what the jobs had to say on to the host's log (the caller's thread); one atomic load
    // when there is nothing.
    void relayMessages() { messages_.relay(); }
    // Where the process's other diagnostics leave their messages, passed on with these.
    HostMessages& hostMessages() { return messages_; }

private:
    bool scanDue(double now) const;
    void scan();
    void write(const std::string& path, const std::string& line, const std::string& pluginName);
    bool writeBounded(const std::string& path, const std::string& line);
    void lost(const std::string& path, const std::string& pluginName);

    Services* services_;
    Background* background_;

    std::mutex switchMutex_;  // the switch as frames read it
    double nextScan_ = 0.0;
    int scansAway_ = 0;  // handed over, not reported yet
    bool on_ = false;
    std::string folder_;

    std::mutex jobMutex_;  // what the jobs keep; one job at a time
    std::vector<std::string> candidates_;  // made on the first scan; made again only while empty
    bool failing_ = false;

    HostMessages messages_;
    std::mutex droppedMutex_;
    LostLines dropped_;  // lines the background could not take
};

}  // namespace diag
