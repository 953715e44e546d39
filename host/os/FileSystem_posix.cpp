/*
 * POSIX file calls: fopen and stat directly, and makeDirectories, which first creates missing
 * parents recursively and then calls mkdir.
 */
#include "os/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>

namespace host {

FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

static bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool makeDirectories(const std::string& path)
{
    if (path.empty() || isDirectory(path))
        return true;
    const std::string parent = parentDirectory(path);
    // The parent != path test ends the climb at "/", whose parent is itself.
    if (!parent.empty() && parent != path && !makeDirectories(parent))
        return false;
    // EEXIST accepts a directory that appeared since the check above.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace host
