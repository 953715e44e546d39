/*
 * Portable path-string helpers that split at either '/' or '\\', plus two that prepare a path for
 * writing or for passing to a program.
 */
#include "os/FileSystem.h"

#include <cctype>

namespace host {

static size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string parentDirectory(const std::string& path)
{
    const size_t slash = lastSeparator(path);
    if (slash == std::string::npos)
        return "";
    // A separator in first place is kept, so "/a" has parent "/" rather than "".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string fileName(const std::string& path)
{
    const size_t slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fileStem(const std::string& path)
{
    const std::string name = fileName(path);
    const size_t dot = name.find_last_of('.');
    // A leading dot belongs to the name, so ".hidden" has stem ".hidden" and no extension.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string extensionLower(const std::string& path)
{
    const std::string name = fileName(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return "";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A bare file name has parent "", which makeDirectories accepts as already present.
bool makeParentDirectories(const std::string& filePath) { return makeDirectories(parentDirectory(filePath)); }

std::string pathArgument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

}  // namespace host
