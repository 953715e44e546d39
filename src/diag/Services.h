#pragma once
// What the diagnostics ask of the world: clocks, the environment, the file system, standard error
// and the host's log. The plugin uses the system's; tests hand in their own to drive the
// bookkeeping with a fixed clock and files that exist only in the test.
#include <cstdint>
#include <string>
#include <vector>

namespace diag {

// Where the plugin's own text lines go: the process's standard streams, and the debugger's channel
// (OutputDebugStringA on Windows, standard error elsewhere).
enum class Stream { Output, Error, Debugger };

class Services {
public:
    virtual ~Services() = default;

    virtual double monotonicSeconds() = 0;
    virtual std::string localDateTime() = 0;  // now, as "%Y-%m-%d %H:%M:%S"
    virtual bool envIsSet(const char* name) = 0;
    virtual std::vector<std::string> folderCandidates() = 0;  // each ends in a separator
    virtual bool pathExists(const std::string& path) = 0;
    // Appends text to the regular file (made if missing), never through a symbolic link and never
    // to a named pipe or anything else that is not a regular file; false unless every byte reached it.
    virtual bool appendToFile(const std::string& path, const std::string& text) = 0;
    virtual uint64_t fileSize(const std::string& path) = 0;  // 0 when no regular file is there
    virtual bool replaceFile(const std::string& from, const std::string& to) = 0;
    // Writes to a stream, waiting for it at most boundSeconds; true when every byte went.
    virtual bool writeStream(Stream stream, const std::string& text, double boundSeconds) = 0;
    virtual void logToHost(const std::string& message) = 0;
};

// The real clocks, environment and files (through the platform layer) and the host's log callback.
Services& systemServices();

}  // namespace diag
