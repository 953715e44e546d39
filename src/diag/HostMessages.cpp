/*
 * Collects messages from any thread under a mutex and passes them to the host's log, in the order
 * they were told, when a host thread calls relay.
 */
#include "diag/HostMessages.h"

#include <utility>

namespace diag {

void HostMessages::tell(std::string message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
    waiting_.store(true, std::memory_order_release);
}

void HostMessages::relay()
{
    if (!waiting_.exchange(false, std::memory_order_acquire))
        return;
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Messages are swapped out under the lock and logged after it, so tell never waits on the
        // host's log.
        messages.swap(messages_);
    }
    for (const std::string& message : messages)
        services_->logToHost(message);
}

std::string lineCount(long long lines) { return std::to_string(lines) + (lines == 1 ? " line" : " lines"); }

}  // namespace diag
