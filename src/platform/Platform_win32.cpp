#include "platform/Platform.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <new>

namespace platform {
namespace {

// Offset between the FILETIME epoch (1601-01-01) and the Unix epoch, in 100 ns ticks.
constexpr int64_t kFileTimeToUnixEpoch = 116444736000000000LL;
constexpr int kCsidlPersonal = 5;  // CSIDL_PERSONAL: the user's Documents folder
constexpr int kMaxPathChars = 260;

using SHGetFolderPathWFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);

std::wstring convertToWide(const std::string& bytes, UINT codePage, DWORD flags)
{
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), size, out.data(), needed);
    return out;
}

// Shell32 is loaded only when the folder is first asked for, so the plugin's import table holds
// no shell dependency and loading the plugin never pulls the shell in.
std::string queryShellDocumentsFolder()
{
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (!shell)
        return std::string();
    // GCC accepts a cast from FARPROC through the generic function type without a warning.
    auto getFolderPath = reinterpret_cast<SHGetFolderPathWFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHGetFolderPathW")));
    if (!getFolderPath)
        return std::string();
    wchar_t path[kMaxPathChars] = {};
    if (FAILED(getFolderPath(nullptr, kCsidlPersonal, nullptr, 0, path)))
        return std::string();
    return wideToUtf8(path);
}

double performanceCounterPeriod()
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? 1.0 / static_cast<double>(frequency.QuadPart) : 0.0;
}

}  // namespace

void* currentGLContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

bool writeStandardStream(StandardStream stream, const std::string& text, double)
{
    FILE* file = stream == StandardStream::Output ? stdout : stderr;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written;
}

bool debugOutput(const std::string& text, double)
{
    OutputDebugStringA(text.c_str());
    return true;
}

// The process environment block rather than the C runtime's copy: the host may run a different
// runtime than the plugin, and both update the block.
bool envIsSet(const char* name)
{
    if (!name)
        return false;
    const std::wstring wideName = utf8ToWide(name);
    SetLastError(ERROR_SUCCESS);
    return GetEnvironmentVariableW(wideName.c_str(), nullptr, 0) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

std::string envValue(const char* name)
{
    if (!name)
        return std::string();
    const std::wstring wideName = utf8ToWide(name);
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0)
        return std::string();
    std::wstring value(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    if (written == 0 || written >= needed)
        return std::string();
    value.resize(written);
    return wideToUtf8(value);
}

int64_t realtimeNanos()
{
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    const int64_t ticks = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - kFileTimeToUnixEpoch) * 100;
}

double monotonicSeconds()
{
    static const double period = performanceCounterPeriod();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * period;
}

bool localCalendarTime(std::time_t seconds, std::tm& local) { return localtime_s(&local, &seconds) == 0; }

// Paths arrive as UTF-8; bytes that are not valid UTF-8 are taken in the ANSI code page, which
// is what a host built around narrow Windows calls hands over.
std::wstring utf8ToWide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    std::wstring wide = convertToWide(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
    return wide.empty() ? convertToWide(utf8, CP_ACP, 0) : wide;
}

std::string wideToUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int size = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string();
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), needed, nullptr, nullptr);
    return out;
}

bool pathExists(const std::string& utf8Path)
{
    struct _stat64 st {};
    return _wstat64(utf8ToWide(utf8Path).c_str(), &st) == 0;
}

FILE* openFile(const std::string& utf8Path, const char* mode)
{
    if (!mode)
        return nullptr;
    return _wfopen(utf8ToWide(utf8Path).c_str(), utf8ToWide(mode).c_str());
}

FileStamp fileStamp(const std::string& utf8Path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(utf8ToWide(utf8Path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const auto join = [](DWORD high, DWORD low) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); };
    // FILETIME counts 100 ns steps.
    return {join(data.nFileSizeHigh, data.nFileSizeLow), join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime) * 100};
}

namespace {

bool isRegularFile(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

// FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself rather than its target,
// and its attributes then refuse it; a pipe or device is refused by its file type. Others may
// read, append to, rename or delete the log while it is open.
bool appendToRegularFile(const std::string& utf8Path, const std::string& text)
{
    const std::wstring path = utf8ToWide(utf8Path);
    const DWORD existing = GetFileAttributesW(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES &&
        (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool written = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) && isRegularFile(info);
    for (size_t done = 0; written && done < text.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
        DWORD n = 0;
        written = WriteFile(file, text.data() + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }
    return CloseHandle(file) && written;
}

// A path in the device namespace (\\.\) is never a file on a disk. Opening a pipe's client end
// does not wait (a busy pipe fails at once); what opened is read only when it is a file on a disk
// and not a folder. A link is followed: reading through one redirects nothing.
bool readRegularFile(const std::string& utf8Path, std::string& text, uint64_t maxBytes)
{
    const std::wstring path = utf8ToWide(utf8Path);
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0)
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
              (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
              GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= maxBytes;
    std::string bytes;
    char buffer[16384];
    while (ok) {
        DWORD n = 0;
        ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0;
        if (!ok || n == 0)
            break;
        bytes.append(buffer, n);
        ok = bytes.size() <= maxBytes;
    }
    CloseHandle(file);
    if (ok)
        text = std::move(bytes);
    return ok;
}

uint64_t regularFileSize(const std::string& utf8Path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(utf8ToWide(utf8Path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool replaceFile(const std::string& utf8From, const std::string& utf8To)
{
    return MoveFileExW(utf8ToWide(utf8From).c_str(), utf8ToWide(utf8To).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

struct Thread {
    HANDLE handle;
};

namespace {

struct ThreadStart {
    ThreadMain main;
    void* argument;
    HMODULE library;
};

// The reference to the library taken at the start is given back by the very call that ends the
// thread, so the library's code is never unmapped under it.
DWORD WINAPI threadEntry(LPVOID start)
{
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.main(s.argument);
    FreeLibraryAndExitThread(s.library, 0);
    return 0;
}

}  // namespace

Thread* startThread(ThreadMain main, void* argument)
{
    HMODULE library = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&threadEntry), &library))
        return nullptr;
    auto* start = new (std::nothrow) ThreadStart{main, argument, library};
    auto* thread = new (std::nothrow) Thread{nullptr};
    if (start && thread)
        thread->handle = CreateThread(nullptr, 0, threadEntry, start, 0, nullptr);
    if (!thread || !thread->handle) {
        delete start;
        delete thread;
        FreeLibrary(library);
        return nullptr;
    }
    return thread;
}

void joinThread(Thread* thread)
{
    if (!thread)
        return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

// The thread keeps the library loaded by itself (see threadEntry).
void abandonThread(Thread* thread)
{
    if (!thread)
        return;
    CloseHandle(thread->handle);
    delete thread;
}

bool staticDestructorsMayJoin() { return false; }

// Asked of the shell once per process; the answer, even an empty one, is kept.
std::string documentsFolder()
{
    static const std::string folder = queryShellDocumentsFolder();
    return folder;
}

// A variable set to nothing names no folder (it would put the log at the root of the current drive).
std::vector<std::string> documentsFolderCandidates()
{
    std::vector<std::string> folders;
    if (const std::string shell = documentsFolder(); !shell.empty())
        folders.push_back(shell + "\\VekFX\\");
    for (const char* variable : {"OneDrive", "USERPROFILE", "PUBLIC"})
        if (const std::string base = envValue(variable); !base.empty())
            folders.push_back(base + "\\Documents\\VekFX\\");
    return folders;
}

}  // namespace platform
