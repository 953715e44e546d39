#pragma once
// Paths are UTF-8 strings with '/' separators (Windows accepts them too). The calls that reach
// the OS live in FileSystem_posix.cpp / FileSystem_win32.cpp; the string helpers are portable.
#include <cstdio>
#include <string>

namespace host {

// OS calls.
FILE* openFile(const std::string& path, const char* mode);
bool fileExists(const std::string& path);
// Creates the directory and its missing parents; true if it exists afterwards.
bool makeDirectories(const std::string& path);

// String helpers.
std::string parentDirectory(const std::string& path);  // "" for a bare file name
std::string fileName(const std::string& path);          // "a/b.mov" -> "b.mov"
std::string fileStem(const std::string& path);          // "a/b.mov" -> "b"
std::string extensionLower(const std::string& path);    // "a/B.MOV" -> "mov"; "" when none
// Creates the folder a file will be written into.
bool makeParentDirectories(const std::string& filePath);
// A path as an argument of a program that reads options from its arguments (ffmpeg, ffprobe):
// one that begins with '-' gets "./" in front, so that it names the file and is never an option.
std::string pathArgument(const std::string& path);

}  // namespace host
