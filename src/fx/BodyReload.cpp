/*
 * Watches one body file in the folder the environment names and hands out its text only when it
 * changed. watch builds the path, restart seeds the last text with the built body, and changedText
 * limits how often it looks, reads the file only when its stamp moved, and returns text only when
 * it differs from the last text.
 */
#include "fx/BodyReload.h"

namespace fx {

void BodyReload::watch(const std::string& fileName)
{
    fileName_ = fileName;
    path_.clear();
    if (fileName.empty())
        return;
    std::string folder = platform::envValue(kFolderVariable);
    if (folder.empty())
        return;
    // Adds a separator only when the folder lacks one, so "dir" and "dir/" both give
    // "dir/NAME.glsl".
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    path_ = folder + fileName;
}

std::optional<std::string> BodyReload::fileText() const
{
    std::string text;
    if (!on() || !platform::readRegularFile(path_, text))
        return std::nullopt;
    return text;
}

void BodyReload::restart(const std::string& builtText)
{
    stamp_ = {};
    looked_ = false;
    lastText_ = builtText;
}

std::optional<std::string> BodyReload::changedText(double now)
{
    // A `now` earlier than the last look, as from a clock that went back, makes it look at once.
    if (!on() || (looked_ && now - lastLook_ < kLookInterval && now >= lastLook_))
        return std::nullopt;
    looked_ = true;
    lastLook_ = now;
    const platform::FileStamp stamp = platform::fileStamp(path_);
    if (stamp == stamp_)
        return std::nullopt;
    std::string text;
    if (!stamp.exists() || !platform::readRegularFile(path_, text)) {
        stamp_ = stamp;  // looked at again when it appears or changes
        return std::nullopt;
    }
    stamp_ = stamp;
    // A new stamp over the same text, such as a file saved unchanged, hands out nothing.
    if (text == lastText_)
        return std::nullopt;
    lastText_ = text;
    return text;
}

}  // namespace fx
