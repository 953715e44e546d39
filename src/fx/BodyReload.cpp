#include "fx/BodyReload.h"

#include <cstdio>

namespace fx {
namespace {

bool readWholeFile(const std::string& path, std::string& text)
{
    FILE* file = platform::openFile(path, "rb");
    if (!file)
        return false;
    text.clear();
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

void BodyReload::watch(const std::string& fileName)
{
    fileName_ = fileName;
    path_.clear();
    if (fileName.empty())
        return;
    std::string folder = platform::envValue(kFolderVariable);
    if (folder.empty())
        return;
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    path_ = folder + fileName;
}

void BodyReload::restart(const std::string& builtText)
{
    stamp_ = {};
    looked_ = false;
    lastText_ = builtText;
}

std::optional<std::string> BodyReload::changedText(double now)
{
    if (!on() || (looked_ && now - lastLook_ < kLookInterval && now >= lastLook_))
        return std::nullopt;
    looked_ = true;
    lastLook_ = now;
    const platform::FileStamp stamp = platform::fileStamp(path_);
    if (stamp == stamp_)
        return std::nullopt;
    std::string text;
    if (!stamp.exists() || !readWholeFile(path_, text)) {
        stamp_ = stamp;  // looked at again when it appears or changes
        return std::nullopt;
    }
    stamp_ = stamp;
    if (text == lastText_)
        return std::nullopt;
    lastText_ = text;
    return text;
}

}  // namespace fx
