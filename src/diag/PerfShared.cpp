/*
 * Decides the process-wide switch and appends lines to perf.log, both as background jobs so no
 * frame touches the file system. A frame calls examine, which posts a scan at most once per period
 * across all instances and returns what the last finished scan left, with settled false while
 * posted scans have not reported. appendLine posts a write that keeps the log under its size bound
 * by moving it aside. jobMutex_ serialises the jobs' own state and switchMutex_ guards what frames
 * read. Failures and dropped lines become messages relayed later on a caller's thread.
 */
#include "diag/PerfShared.h"

#include <utility>

namespace diag {
namespace {

constexpr const char* kEnvironmentSwitch = "FX_PERF";
constexpr const char* kMarkerName = "perf_on";
constexpr const char* kLogName = "perf.log";
constexpr const char* kOlderLogSuffix = ".1";

std::string lostMessage(const std::string& pluginName, const std::string& path)
{
    return pluginName + ": cannot write the performance log " + path + "; its lines are lost until it can be written";
}

std::string droppedMessage(const std::string& pluginName, const std::string& path, long long lines)
{
    return pluginName + ": " + lineCount(lines) + " of the performance log " + path +
           " were lost while the plugin's background thread was behind";
}

}  // namespace

// With nextScan_ = 103, now = 100 is not due; after the clock jumps back to 90 the gap is 13, more
// than kScanBackstep, so a scan is due at once.
bool PerfShared::scanDue(double now) const { return now >= nextScan_ || nextScan_ - now > kScanBackstep; }

// A background job.
void PerfShared::scan()
{
    bool on = false;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(jobMutex_);
        // The list is fetched lazily and fetched again while it stays empty, so an empty first
        // answer is retried on the next scan.
        if (candidates_.empty())
            candidates_ = services_->folderCandidates();
        on = services_->envIsSet(kEnvironmentSwitch);
        bool marked = false;
        // A marker file turns the switch on even without the environment variable, and its folder,
        // the first one in candidate order, becomes the log folder.
        for (const std::string& candidate : candidates_)
            if (services_->pathExists(candidate + kMarkerName)) {
                on = marked = true;
                folder = candidate;
                break;
            }
        // The environment variable alone logs to the first candidate; with no candidates the
        // folder stays empty.
        if (on && !marked && !candidates_.empty())
            folder = candidates_.front();
    }
    std::lock_guard<std::mutex> lock(switchMutex_);
    on_ = on;
    folder_ = std::move(folder);
    // Pairs with the increment in examine; once every posted scan has reported, the count is back
    // to zero and the switch reads as settled.
    --scansAway_;
}

PerfShared::Switch PerfShared::examine(double now)
{
    bool due = false;
    {
        std::lock_guard<std::mutex> lock(switchMutex_);
        if (scanDue(now)) {
            // Moving nextScan_ under the lock lets only one of several instances calling at once
            // post the scan.
            nextScan_ = now + kScanPeriod;
            ++scansAway_;
            due = true;
        }
    }
    // A scan the background refused will never report, so its count is taken back, or the switch
    // would never read settled.
    if (due && !background_->post([this] { scan(); })) {
        std::lock_guard<std::mutex> lock(switchMutex_);
        --scansAway_;
    }
    relayMessages();
    std::lock_guard<std::mutex> lock(switchMutex_);
    return Switch{on_, folder_, scansAway_ == 0};
}

void PerfShared::appendLine(const std::string& folder, const std::string& line, const std::string& pluginName)
{
    const std::string path = folder + kLogName;
    // The path, line and name are captured by value because the job runs after this call returns.
    if (!background_->post([this, path, line, pluginName] { write(path, line, pluginName); }))
        lost(path, pluginName);
    relayMessages();
}

// A line dropped before it reached the background: told at the first of a run of them; how many
// the run lost is told when a line gets through again, so every run is heard of.
void PerfShared::lost(const std::string& path, const std::string& pluginName)
{
    std::lock_guard<std::mutex> lock(droppedMutex_);
    if (dropped_.lose())
        messages_.tell(lostMessage(pluginName, path));
}

// A background job.
void PerfShared::write(const std::string& path, const std::string& line, const std::string& pluginName)
{
    std::lock_guard<std::mutex> lock(jobMutex_);
    const bool written = writeBounded(path, line);
    // Only the first failure of a run is told; failing_ stays set until a write succeeds.
    if (!written && !failing_)
        messages_.tell(lostMessage(pluginName, path));
    if (written) {
        std::lock_guard<std::mutex> dropped(droppedMutex_);
        // A successful write also closes any run of lines dropped before the background, telling
        // how many it lost.
        if (const long long run = dropped_.deliver())
            messages_.tell(droppedMessage(pluginName, path, run));
    }
    failing_ = !written;
}

// A full log moves aside first; if it cannot, the line is lost rather than the bound.
bool PerfShared::writeBounded(const std::string& path, const std::string& line)
{
    // A log at 1,048,500 bytes and a 100-byte line exceed 1,048,576, so the log moves to
    // perf.log.1 and the line starts a new file.
    if (services_->fileSize(path) + line.size() > kLogLimitBytes &&
        !services_->replaceFile(path, path + kOlderLogSuffix))
        return false;
    return services_->appendToFile(path, line);
}

}  // namespace diag
