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

// Debugger output channel (OutputDebugStringA on Windows, standard error elsewhere).
void debugOutput(const char* text);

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
