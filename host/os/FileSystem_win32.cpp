/*
 * Windows file calls through the wide API with UTF-8 paths widened. makeDirectories climbs parents
 * recursively and stops at drive and slash roots, which cannot be created.
 */
#include "os/FileSystem.h"

#include "os/WideString_win32.h"

namespace host {
namespace {

bool isDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:", "C:/" and "/" name a root that can be neither made nor climbed above.
bool isRoot(const std::string& path)
{
    // "C:" and "C:\" both count as roots, since they are two or three characters long with a colon
    // second.
    return path == "/" || path == "\\" || (path.size() <= 3 && path.size() >= 2 && path[1] == ':');
}

}  // namespace

FILE* openFile(const std::string& path, const char* mode) { return _wfopen(widen(path).c_str(), widen(mode).c_str()); }

bool fileExists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool makeDirectories(const std::string& path)
{
    if (path.empty() || isRoot(path) || isDirectory(path))
        return true;
    const std::string parent = parentDirectory(path);
    // The parent != path test ends the climb at a path that is its own parent.
    if (!parent.empty() && parent != path && !makeDirectories(parent))
        return false;
    // ERROR_ALREADY_EXISTS accepts a directory created since the check above.
    return CreateDirectoryW(widen(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace host
