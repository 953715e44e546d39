/*
 * Prints each message to standard error and keeps its lines, newest 200, under a mutex for callers
 * on any thread.
 */
#include "live/LiveLog.h"

#include <cstdio>
#include <sstream>

#include "plugin/PluginLibrary.h"

namespace live {

void LiveLog::add(const std::string& message)
{
    // A newline is added only when the message lacks one.
    std::fprintf(stderr, "%s%s", message.c_str(), !message.empty() && message.back() == '\n' ? "" : "\n");
    std::istringstream text(message);
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::string line; std::getline(text, line);) {
        lines_.push_back(line);
        if (lines_.size() > kKept)
            lines_.pop_front();
    }
}

std::vector<std::string> LiveLog::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

void LiveLog::catchPluginMessages()
{
    host::PluginLibrary::setLogHandler([this](const std::string& message) { add("[plugin] " + message); });
    catching_ = true;
}

LiveLog::~LiveLog()
{
    // The handler captures this, so it is cleared before the log goes away.
    if (catching_)
        host::PluginLibrary::setLogHandler(nullptr);
}

}  // namespace live
