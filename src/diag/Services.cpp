/*
 * Services backed by the platform layer and the host's log callback; systemServices hands out one
 * instance, made on the first call.
 */
#include "diag/Services.h"

#include <ctime>

#include "ffgl/Dispatch.h"
#include "platform/Platform.h"

namespace diag {
namespace {

constexpr long long kNanosPerSecond = 1000000000LL;

class SystemServices final : public Services {
public:
    double monotonicSeconds() override { return platform::monotonicSeconds(); }

    std::string localDateTime() override
    {
        // Real-time nanoseconds are truncated to whole seconds for the calendar conversion.
        const auto now = static_cast<std::time_t>(platform::realtimeNanos() / kNanosPerSecond);
        std::tm local{};
        char text[64];
        // A failed conversion yields an empty date rather than an unformatted buffer.
        if (!platform::localCalendarTime(now, local))
            return std::string();
        // strftime returns the number of characters written, 0 when they do not fit, so the string
        // takes exactly that many; this format needs 19 of the 64.
        return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
    }

    bool envIsSet(const char* name) override { return platform::envIsSet(name); }
    std::vector<std::string> folderCandidates() override { return platform::documentsFolderCandidates(); }
    bool pathExists(const std::string& path) override { return platform::pathExists(path); }

    bool appendToFile(const std::string& path, const std::string& text) override
    {
        return platform::appendToRegularFile(path, text);
    }
    uint64_t fileSize(const std::string& path) override { return platform::regularFileSize(path); }
    bool replaceFile(const std::string& from, const std::string& to) override { return platform::replaceFile(from, to); }

    bool writeStream(Stream stream, const std::string& text, double boundSeconds) override
    {
        // The debugger's channel has its own platform call; every other stream is a standard
        // stream, Error for all but Output.
        if (stream == Stream::Debugger)
            return platform::debugOutput(text, boundSeconds);
        const auto standard = stream == Stream::Output ? platform::StandardStream::Output : platform::StandardStream::Error;
        return platform::writeStandardStream(standard, text, boundSeconds);
    }
    void logToHost(const std::string& message) override { ffgl::logToHost(message.c_str()); }
};

}  // namespace

Services& systemServices()
{
    static SystemServices services;
    return services;
}

}  // namespace diag
