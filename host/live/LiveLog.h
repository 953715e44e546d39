#pragma once
// What the live window shows in its log: the plugin's messages through the host log callback
// (shader reload results and compiler errors among them) and the window's own notes (files
// saved, recording). Messages also go to standard error. Thread-safe: plugins may log from any
// thread.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace live {

class LiveLog {
public:
    void add(const std::string& message);
    std::vector<std::string> lines() const;
    // Receives every plugin's log messages from now until the log is destroyed.
    void catchPluginMessages();
    ~LiveLog();

private:
    static constexpr size_t kKept = 200;
    mutable std::mutex mutex_;
    std::deque<std::string> lines_;
    bool catching_ = false;
};

}  // namespace live
