#pragma once
// The plugin's own lines for the process's streams (pass timing, shader compiler messages). The
// host owns the streams and may leave them unread: a pipe nobody drains or a paused terminal takes
// nothing. No line waits for a stream longer than a short bound; one that does not go in time is
// lost, and after a loss the stream gets no wait at all until a line goes through again, so a
// stuck stream costs the first line the bound and every later one nothing. Lost lines are
// counted: the host's log hears when a stream starts losing lines and, once one gets through again,
// how many it lost. Safe from several threads.
#include <mutex>
#include <string>

#include "diag/Background.h"
#include "diag/HostMessages.h"
#include "diag/Services.h"

namespace diag {

constexpr double kStreamBound = 0.1;  // seconds a line may wait for its stream

class StreamLines {
public:
    StreamLines(Services& services, Background& background, HostMessages& messages)
        : services_(&services), background_(&background), messages_(&messages)
    {
    }
    StreamLines(const StreamLines&) = delete;
    StreamLines& operator=(const StreamLines&) = delete;

    // Hands the text over to the background and returns at once; lost when the background cannot
    // take it.
    void post(Stream stream, std::string text);
    // Writes the text on the caller's thread, within the bound: for lines that belong where they
    // arise (a compiler message comes out before the failed build returns).
    void writeNow(Stream stream, const std::string& text);

private:
    static constexpr int kStreams = 3;
    struct State {
        bool blocked = false;  // the last line did not go
        LostLines lost;
    };

    void account(Stream stream, bool written);

    Services* services_;
    Background* background_;
    HostMessages* messages_;
    std::mutex mutex_;
    State states_[kStreams];
};

}  // namespace diag
