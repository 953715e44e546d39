#include "diag/PerfShared.h"

namespace diag {
namespace {

constexpr const char* kEnvironmentSwitch = "FX_PERF";
constexpr const char* kMarkerName = "perf_on";
constexpr const char* kLogName = "perf.log";

}  // namespace

bool PerfShared::scanDue(double now) const { return now >= nextScan_ || nextScan_ - now > kScanBackstep; }

void PerfShared::scan(double now)
{
    nextScan_ = now + kScanPeriod;
    if (candidates_.empty())
        candidates_ = services_->folderCandidates();
    on_ = services_->envIsSet(kEnvironmentSwitch);
    folder_.clear();
    for (const std::string& folder : candidates_)
        if (services_->pathExists(folder + kMarkerName)) {
            on_ = true;
            folder_ = folder;
            return;
        }
    if (on_ && !candidates_.empty())
        folder_ = candidates_.front();
}

PerfShared::Switch PerfShared::examine(double now)
{
    std::lock_guard<std::mutex> lock(switchMutex_);
    if (scanDue(now))
        scan(now);
    return Switch{on_, folder_};
}

void PerfShared::appendLine(const std::string& folder, const std::string& line, const std::string& pluginName)
{
    const std::string path = folder + kLogName;
    std::lock_guard<std::mutex> lock(fileMutex_);
    const bool written = services_->appendToFile(path, line);
    if (!written && !failing_)
        services_->logToHost(pluginName + ": cannot write the performance log " + path +
                             "; its lines are lost until it can be written");
    failing_ = !written;
}

PerfShared& processPerfShared()
{
    // Destroyed with the library: unloading the plugin leaves nothing behind.
    static PerfShared shared(systemServices());
    return shared;
}

}  // namespace diag
