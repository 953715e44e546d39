/*
 * Moves descriptor 2 onto a pipe and runs a reader thread that copies every byte back to the saved
 * original standard error, splits the stream into lines and keeps, per listed prefix, the newest
 * line starting with it. start() builds the descriptors and hands them to the object, which owns
 * them. The destructor puts standard error back, which ends the pipe and lets the thread finish.
 * The kept lines are shared between the reader thread and callers under the mutex.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "live/StderrTap.h"

namespace live {
namespace {

// The prefixes worth keeping a line of: the plugin's pass timing.
constexpr const char* kKeptPrefixes[] = {"passes ms:"};

class PosixStderrTap final : public StderrTap {
public:
    PosixStderrTap(int original, int readEnd) : original_(original), readEnd_(readEnd)
    {
        // The thread starts in the constructor body, once every member, the mutex and the map
        // included, already exists.
        reader_ = std::thread([this] { pump(); });
    }
    ~PosixStderrTap() override
    {
        // Buffered stdio output is flushed into the pipe first, so it still passes through the tap
        // before the swap.
        std::fflush(stderr);
        dup2(original_, STDERR_FILENO);  // the last write end closes: the reader sees the end
        reader_.join();
        // Both descriptors are closed only after the thread has stopped reading and writing them.
        close(readEnd_);
        close(original_);
    }
    std::string lastLineStartingWith(const std::string& prefix) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = lines_.find(prefix);
        return found == lines_.end() ? std::string() : found->second;
    }

private:
    void pump()
    {
        char buffer[4096];
        std::string partial;
        for (;;) {
            // A blocking read; 0 at the end of the pipe or a negative error both end the thread.
            const ssize_t n = read(readEnd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            // Loops because write may take only part of the bytes.
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = write(original_, buffer + written, static_cast<size_t>(n - written));
                if (w <= 0)
                    break;
                written += w;
            }
            partial.append(buffer, static_cast<size_t>(n));
            // Complete lines are split off; the rest waits in `partial` until its newline arrives.
            for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
                keep(partial.substr(0, end));
        }
    }
    void keep(const std::string& line)
    {
        for (const char* prefix : kKeptPrefixes)
            if (line.rfind(prefix, 0) == 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_[prefix] = line;
            }
    }

    int original_, readEnd_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> lines_;
};

}  // namespace

std::unique_ptr<StderrTap> StderrTap::start()
{
    int ends[2];
    if (pipe(ends) != 0)
        return nullptr;
    // Flushed before the swap so earlier buffered output goes straight to the terminal.
    std::fflush(stderr);
    const int original = dup(STDERR_FILENO);
    // On failure every descriptor made so far is closed; a failed dup2 leaves descriptor 2 as it
    // was.
    if (original < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        if (original >= 0)
            close(original);
        close(ends[0]);
        close(ends[1]);
        return nullptr;
    }
    // Descriptor 2 is now the pipe's write end, so putting the original back in the destructor
    // closes it and the reader sees the end.
    close(ends[1]);
    // Close-on-exec keeps processes started through exec from inheriting the read end and the
    // saved descriptor.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(original, F_SETFD, FD_CLOEXEC);
    return std::make_unique<PosixStderrTap>(original, ends[0]);
}

}  // namespace live
