#include "platform/Platform.h"

#include <EGL/egl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

void* currentGLContext()
{
    if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT)
        return egl;
    return reinterpret_cast<void*>(glXGetCurrentContext());
}

namespace {

int remainingMillis(double deadline)
{
    const double left = deadline - monotonicSeconds();
    return left <= 0.0 ? 0 : static_cast<int>(left * 1000.0) + 1;
}

}  // namespace

bool writeStandardStream(StandardStream stream, const std::string& text, double boundSeconds)
{
    const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    const double deadline = monotonicSeconds() + boundSeconds;
    size_t done = 0;
    while (done < text.size()) {
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, remainingMillis(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        const size_t piece = std::min<size_t>(text.size() - done, PIPE_BUF);
        const ssize_t n = ::write(fd, text.data() + done, piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool debugOutput(const std::string& text, double boundSeconds)
{
    return writeStandardStream(StandardStream::Error, text, boundSeconds);
}

bool envIsSet(const char* name) { return name && std::getenv(name) != nullptr; }

std::string envValue(const char* name)
{
    const char* v = name ? std::getenv(name) : nullptr;
    return v ? std::string(v) : std::string();
}

int64_t realtimeNanos()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool localCalendarTime(std::time_t seconds, std::tm& local) { return localtime_r(&seconds, &local) != nullptr; }

static std::wstring latin1ToWide(const std::string& bytes)
{
    std::wstring out;
    for (unsigned char c : bytes)
        out.push_back(static_cast<wchar_t>(c));
    return out;
}

std::wstring utf8ToWide(const std::string& utf8)
{
    // Decodes UTF-8; if the bytes are not valid UTF-8 they are taken as Latin-1 instead,
    // as the Windows side falls back to the ANSI code page.
    std::wstring out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0)
            return latin1ToWide(utf8);
        uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                return latin1ToWide(utf8);
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string wideToUtf8(const std::wstring& wide)
{
    std::string out;
    for (wchar_t wc : wide) {
        auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// POSIX file calls take UTF-8 bytes as they are.
bool pathExists(const std::string& utf8Path)
{
    struct stat st {};
    return ::stat(utf8Path.c_str(), &st) == 0;
}

FILE* openFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

FileStamp fileStamp(const std::string& utf8Path)
{
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

namespace {

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// O_NONBLOCK makes opening a named pipe without a reader fail at once instead of waiting for one
// (and does nothing to a regular file); O_NOFOLLOW refuses a symbolic link. Whatever opens is
// checked to be a regular file before a byte is written.
bool appendToRegularFile(const std::string& utf8Path, const std::string& text)
{
    struct stat st {};
    if (::lstat(utf8Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool written = regular && writeAll(fd, text);
    return ::close(fd) == 0 && written;
}

// O_NONBLOCK: opening a named pipe would otherwise wait for a writer. What opened is read only when
// fstat calls it a regular file; a file that grows past the limit while it is read is refused too.
bool readRegularFile(const std::string& utf8Path, std::string& text, uint64_t maxBytes)
{
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= maxBytes;
    std::string bytes;
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        ok = bytes.size() <= maxBytes;
    }
    ::close(fd);
    if (ok)
        text = std::move(bytes);
    return ok;
}

uint64_t regularFileSize(const std::string& utf8Path)
{
    struct stat st {};
    if (::lstat(utf8Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool replaceFile(const std::string& utf8From, const std::string& utf8To)
{
    return std::rename(utf8From.c_str(), utf8To.c_str()) == 0;
}

struct Thread {
    pthread_t id;
};

namespace {

struct ThreadStart {
    ThreadMain main;
    void* argument;
};

void* threadEntry(void* start)
{
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.main(s.argument);
    return nullptr;
}

}  // namespace

// The thread starts with every signal blocked: the host's signals go to the host's threads.
Thread* startThread(ThreadMain main, void* argument)
{
    auto* start = new (std::nothrow) ThreadStart{main, argument};
    auto* thread = new (std::nothrow) Thread{};
    if (!start || !thread) {
        delete start;
        delete thread;
        return nullptr;
    }
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const int failed = pthread_create(&thread->id, nullptr, threadEntry, start);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failed) {
        delete start;
        delete thread;
        return nullptr;
    }
    return thread;
}

void joinThread(Thread* thread)
{
    if (!thread)
        return;
    pthread_join(thread->id, nullptr);
    delete thread;
}

// The reference goes to the module that holds this code (the plugin, or the program it is built
// into); RTLD_NOLOAD only counts it again, it never loads anything.
void abandonThread(Thread* thread)
{
    if (!thread)
        return;
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&threadEntry), &self) && self.dli_fname)
        ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    pthread_detach(thread->id);
    delete thread;
}

bool staticDestructorsMayJoin() { return true; }

namespace {

constexpr const char* kDocumentsKey = "XDG_DOCUMENTS_DIR=";

std::string readSmallFile(const std::string& path)
{
    std::string text;
    if (FILE* f = openFile(path, "rb")) {
        char buffer[1024];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, f))
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// One value of user-dirs.dirs: a double-quoted "$HOME/..." or absolute path with backslash
// escapes, as xdg-user-dirs writes it; anything else is not a usable folder (empty).
std::string userDirsValue(const std::string& line, size_t start, const std::string& home)
{
    if (start >= line.size() || line[start] != '"')
        return std::string();
    std::string value;
    size_t i = start + 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value.push_back(line[i]);
    }
    if (i == line.size())
        return std::string();  // no closing quote
    const std::string homeVariable = "$HOME";
    if (value.compare(0, homeVariable.size(), homeVariable) == 0) {
        const std::string rest = value.substr(homeVariable.size());
        return !home.empty() && (rest.empty() || rest[0] == '/') ? home + rest : std::string();
    }
    return !value.empty() && value[0] == '/' ? value : std::string();
}

// The documents entry of user-dirs.dirs; the last valid one wins, as when a shell sources it.
std::string userDirsDocuments(const std::string& home)
{
    const std::string configHome = envValue("XDG_CONFIG_HOME");
    std::string configFolder;
    if (!configHome.empty() && configHome[0] == '/')
        configFolder = configHome;
    else if (!home.empty())
        configFolder = home + "/.config";
    else
        return std::string();
    const std::string text = readSmallFile(configFolder + "/user-dirs.dirs");
    std::string found;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        const size_t key = line.find_first_not_of(" \t");
        if (key != std::string::npos && line.compare(key, std::strlen(kDocumentsKey), kDocumentsKey) == 0) {
            const std::string value = userDirsValue(line, key + std::strlen(kDocumentsKey), home);
            if (!value.empty())
                found = value;
        }
        begin = end + 1;
    }
    return found;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

// The environment first (a session that sourced user-dirs.dirs exports it, and a user can
// point one host run elsewhere), then the file that xdg-user-dirs maintains.
std::string documentsFolder()
{
    const std::string fromEnvironment = envValue("XDG_DOCUMENTS_DIR");
    if (!fromEnvironment.empty() && fromEnvironment[0] == '/')
        return withoutTrailingSlashes(fromEnvironment);
    return withoutTrailingSlashes(userDirsDocuments(envValue("HOME")));
}

std::vector<std::string> documentsFolderCandidates()
{
    std::string base = documentsFolder();
    if (base.empty())
        base = withoutTrailingSlashes(envValue("HOME"));
    if (base.empty() || base[0] != '/')
        return {};
    return {base + (base == "/" ? "" : "/") + "VekFX/"};
}

}  // namespace platform
