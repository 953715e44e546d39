#pragma once
// Messages for the host's log that arise where the host's log must not be called (the background
// thread) or where it would come at a bad time: they wait here until a host's thread passes them
// on. Safe from several threads.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "diag/Services.h"

namespace diag {

class HostMessages {
public:
    explicit HostMessages(Services& services) : services_(&services) {}
    HostMessages(const HostMessages&) = delete;
    HostMessages& operator=(const HostMessages&) = delete;

    void tell(std::string message);
    // Passes what waits on to the host's log (the caller's thread); one atomic load when nothing waits.
    void relay();

private:
    Services* services_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
    std::atomic<bool> waiting_{false};
};

// Lines lost on their way out, counted in runs: the host hears when a run starts and, once a line
// gets through again, how many the run lost. Its owner's lock guards it.
class LostLines {
public:
    // A line was lost; true when it starts a run.
    bool lose() { return lost_++ == 0; }
    // A line got through; how many the run before it lost (0 when none).
    long long deliver()
    {
        const long long run = lost_;
        lost_ = 0;
        return run;
    }

private:
    long long lost_ = 0;
};

// "1 line" or "N lines".
std::string lineCount(long long lines);

}  // namespace diag
