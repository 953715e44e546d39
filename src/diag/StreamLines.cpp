/*
 * Writes the plugin's lines to the streams, directly or through the background, and remembers for
 * each stream whether its last line went. A stream whose last line failed gets no wait, and
 * account turns each outcome into lost-line counting and messages for the host's log.
 */
#include "diag/StreamLines.h"

#include <utility>

namespace diag {
namespace {

const char* streamName(Stream stream)
{
    switch (stream) {
    case Stream::Output:
        return "standard output";
    case Stream::Error:
        return "standard error";
    case Stream::Debugger:
        // Debugger, and any value outside the enum, falls through to the name after the switch.
        break;
    }
    return "the debugger output";
}

std::string stuckMessage(Stream stream)
{
    return std::string(streamName(stream)) + " takes no lines in time (is anything reading it?): the plugin's lines for it are lost until it does";
}

std::string lostMessage(Stream stream, long long lines)
{
    return lineCount(lines) + " for " + streamName(stream) + " were lost while it took nothing";
}

}  // namespace

void StreamLines::post(Stream stream, std::string text)
{
    // A line the background refuses is counted as lost, just like a write that failed.
    if (!background_->post([this, stream, text = std::move(text)] { writeNow(stream, text); }))
        account(stream, false);
}

void StreamLines::writeNow(Stream stream, const std::string& text)
{
    bool blocked = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the flag is read under the lock; the write itself runs unlocked, so a slow stream
        // does not hold up the other streams.
        blocked = states_[static_cast<int>(stream)].blocked;
    }
    account(stream, services_->writeStream(stream, text, blocked ? 0.0 : kStreamBound));
}

void StreamLines::account(Stream stream, bool written)
{
    std::lock_guard<std::mutex> lock(mutex_);
    State& state = states_[static_cast<int>(stream)];
    state.blocked = !written;
    // The stuck message comes only when this loss starts a run; a later success tells how many
    // lines the run lost.
    if (!written && state.lost.lose())
        messages_->tell(stuckMessage(stream));
    if (written)
        if (const long long run = state.lost.deliver())
            messages_->tell(lostMessage(stream, run));
}

}  // namespace diag
