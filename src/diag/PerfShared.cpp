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

}  // namespace

bool PerfShared::scanDue(double now) const { return now >= nextScan_ || nextScan_ - now > kScanBackstep; }

// A background job.
void PerfShared::scan()
{
    bool on = false;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(jobMutex_);
        if (candidates_.empty())
            candidates_ = services_->folderCandidates();
        on = services_->envIsSet(kEnvironmentSwitch);
        bool marked = false;
        for (const std::string& candidate : candidates_)
            if (services_->pathExists(candidate + kMarkerName)) {
                on = marked = true;
                folder = candidate;
                break;
            }
        if (on && !marked && !candidates_.empty())
            folder = candidates_.front();
    }
    std::lock_guard<std::mutex> lock(switchMutex_);
    on_ = on;
    folder_ = std::move(folder);
    --scansAway_;
}

PerfShared::Switch PerfShared::examine(double now)
{
    bool due = false;
    {
        std::lock_guard<std::mutex> lock(switchMutex_);
        if (scanDue(now)) {
            nextScan_ = now + kScanPeriod;
            ++scansAway_;
            due = true;
        }
    }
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
    if (!background_->post([this, path, line, pluginName] { write(path, line, pluginName); }))
        lost(path, pluginName);
    relayMessages();
}

// A line dropped before it reached the background: told once until a line gets through again.
void PerfShared::lost(const std::string& path, const std::string& pluginName)
{
    std::lock_guard<std::mutex> lock(messagesMutex_);
    if (!dropping_)
        tell(lostMessage(pluginName, path));
    dropping_ = true;
}

// A background job.
void PerfShared::write(const std::string& path, const std::string& line, const std::string& pluginName)
{
    std::lock_guard<std::mutex> lock(jobMutex_);
    const bool written = writeBounded(path, line);
    {
        std::lock_guard<std::mutex> messages(messagesMutex_);
        if (!written && !failing_)
            tell(lostMessage(pluginName, path));
        if (written)
            dropping_ = false;
    }
    failing_ = !written;
}

// A full log moves aside first; if it cannot, the line is lost rather than the bound.
bool PerfShared::writeBounded(const std::string& path, const std::string& line)
{
    if (services_->fileSize(path) + line.size() > kLogLimitBytes &&
        !services_->replaceFile(path, path + kOlderLogSuffix))
        return false;
    return services_->appendToFile(path, line);
}

// Under messagesMutex_.
void PerfShared::tell(std::string message)
{
    messages_.push_back(std::move(message));
    messagesWaiting_.store(true, std::memory_order_release);
}

void PerfShared::relayMessages()
{
    if (!messagesWaiting_.exchange(false, std::memory_order_acquire))
        return;
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(messagesMutex_);
        messages.swap(messages_);
    }
    for (const std::string& message : messages)
        services_->logToHost(message);
}

}  // namespace diag
