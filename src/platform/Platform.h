#pragma once
// Every operating-system call the plugin makes goes through these functions; Platform_posix.cpp
// and Platform_win32.cpp implement them side by side.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace platform {

// Handle of the GL context current on this thread (WGL on Windows; EGL, else GLX, on Linux);
// nullptr when none is current.
void* currentGLContext();

// The process's standard streams, which the host owns and may leave unread (a pipe nobody drains,
// a paused terminal).
enum class StandardStream { Output, Error };
// Writes text to the stream, waiting for it at most boundSeconds in all; whatever it has not taken
// by then is dropped. POSIX: poll() waits for room and the text goes in pieces of at most PIPE_BUF
// bytes, which a pipe with room takes whole; the stream's blocking mode, which the host shares, is
// left alone. Windows: the C runtime's stream, which may wait on a full pipe (Windows offers no
// bounded write to an anonymous pipe). True when every byte went.
bool writeStandardStream(StandardStream stream, const std::string& text, double boundSeconds);
// Debugger output channel: OutputDebugStringA on Windows (never waits for a reader), standard
// error elsewhere, bounded as above. True when every byte went.
bool debugOutput(const std::string& text, double boundSeconds);

// Environment: whether a variable exists (any value), and its value.
bool envIsSet(const char* name);
std::string envValue(const char* name);

// Clocks.
int64_t realtimeNanos();   // system real-time clock, nanoseconds since the epoch
double monotonicSeconds(); // steady clock, seconds
// Calendar time in the local time zone; false when it cannot be converted.
bool localCalendarTime(std::time_t seconds, std::tm& local);

// UTF-8 paths: conversion and the file calls that take them.
std::wstring utf8ToWide(const std::string& utf8);
std::string wideToUtf8(const std::wstring& wide);
bool pathExists(const std::string& utf8Path);
FILE* openFile(const std::string& utf8Path, const char* mode);

// What tells that a file was written: its size and last write time (nanoseconds, the finest the
// file system keeps). Both -1 when the file does not exist.
struct FileStamp {
    int64_t size = -1;
    int64_t modified = -1;
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp& other) const { return size == other.size && modified == other.modified; }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
FileStamp fileStamp(const std::string& utf8Path);
// Log files, written where nothing may wait for a reader and nothing may be redirected: appends
// to a regular file (made if missing), never through a symbolic link (a reparse point on
// Windows) and never to a named pipe, device or anything else, which are refused without
// waiting. False unless every byte reached the file.
bool appendToRegularFile(const std::string& utf8Path, const std::string& text);
// Reads a whole regular file (a link to one is followed) into text, where nothing may wait: the
// file is opened without blocking, so a named pipe without a writer, a device or a folder is
// refused at once, as is a file of more than maxBytes. False, with text untouched, unless every
// byte was read.
constexpr uint64_t kReadLimitBytes = 1u << 20;
bool readRegularFile(const std::string& utf8Path, std::string& text, uint64_t maxBytes = kReadLimitBytes);
// Bytes in the regular file at the path itself (a link is not followed); 0 for anything else.
uint64_t regularFileSize(const std::string& utf8Path);
// Renames a file, replacing whatever the new name named.
bool replaceFile(const std::string& utf8From, const std::string& utf8To);

// A thread of the plugin's own, started with main(argument). On Windows the thread keeps the
// library loaded while it runs, so a host that unloads it early cannot pull the code from under
// it. nullptr when no thread can be made.
struct Thread;
using ThreadMain = void (*)(void* argument);
Thread* startThread(ThreadMain main, void* argument);
// Waits for the thread's end and frees its handle. Never from Windows' DllMain (static
// destructors of the library run there): the loader lock would keep the thread from ending.
void joinThread(Thread* thread);
// Frees the handle of a thread that has not ended and lets it run on alone, for a caller that
// may not wait for it (a thread stuck in a slow file call). Its code is in this library, so the
// library stays loaded for it: on Windows the thread holds its own reference from its start and
// gives it back as it ends; on POSIX a reference is taken here and never given back (a thread
// cannot close the library whose code it runs), so the library's mapping outlives an unload.
void abandonThread(Thread* thread);
// Whether the library's static destructors may wait for its threads: yes on POSIX; on Windows
// they run inside DllMain, where no thread of the library still runs (see startThread).
bool staticDestructorsMayJoin();

// The user's documents folder (empty when it cannot be found), ending without a separator.
// Windows: the shell's Documents folder. Elsewhere: the XDG documents directory, from
// XDG_DOCUMENTS_DIR in the environment, else from user-dirs.dirs in the XDG configuration folder.
std::string documentsFolder();

// Where the diagnostics look for their "perf_on" marker and write "perf.log", in order of
// preference, each ending in a separator; none is created. Windows: "<Documents>\VekFX\", then
// "\Documents\VekFX\" under the OneDrive, USERPROFILE and PUBLIC folders where those are set.
// Elsewhere: "<documents>/VekFX/", or "$HOME/VekFX/" without an XDG documents directory.
std::vector<std::string> documentsFolderCandidates();

}  // namespace platform
