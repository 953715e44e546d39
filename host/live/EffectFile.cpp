/*
 * Keeps a one-file effect's text on disk in step with what the effect library loads. open() reads
 * and parses the file, makes a private snapshot folder and points the library at a first snapshot
 * through the environment. look() polls the file and sorts each change into a kind. adopt() and
 * restore() move between the pending, current and previous declarations, and each writes a fresh
 * snapshot through point(). carriedValues() maps parameter values across a declaration change by
 * matching names.
 */
#include "live/EffectFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "onefile/EffectFileLibrary.h"
#include "onefile/TextFile.h"
#include "os/Environment.h"
#include "os/FileSystem.h"

namespace live {
namespace {

// Size and write time together: a save that keeps the size still changes the time.
long long stampOf(const std::string& path)
{
    // The result is -1 when the time cannot be read. A size that cannot be read counts as 0, so
    // the time alone still marks a save.
    std::error_code e;
    const auto time = std::filesystem::last_write_time(path, e);
    if (e)
        return -1;
    const auto size = std::filesystem::file_size(path, e);
    return static_cast<long long>(time.time_since_epoch().count()) * 31 + static_cast<long long>(e ? 0 : size);
}

}  // namespace

bool isEffectFile(const std::string& path)
{
    const std::string ext = host::extensionLower(path);
    // A path with no extension, or with any other extension, counts as an effect file.
    return ext != "so" && ext != "dll" && ext != "dylib";
}

std::string effectFileLibrary()
{
    // An FX_EFFECT_LIBRARY that is set but empty is ignored.
    if (const char* chosen = std::getenv("FX_EFFECT_LIBRARY"); chosen && *chosen)
        return chosen;
#ifdef ZD_EFFECT_FILE_LIBRARY
    return ZD_EFFECT_FILE_LIBRARY;
#else
    return "RudoEffectFile.so";
#endif
}

bool EffectFile::open(const std::string& path, std::string* error)
{
    path_ = path;
    if (!onefile::readFile(path, currentText_)) {
        *error = path + ": cannot read the effect file";
        return false;
    }
    stamp_ = stampOf(path);
    const onefile::ParsedEffectFile parsed = onefile::parseEffectFile(currentText_, path);
    if (!parsed.ok()) {
        *error = parsed.errorText();
        // Trailing newlines are cut so the message ends with its last problem.
        while (!error->empty() && error->back() == '\n')
            error->pop_back();
        return false;
    }
    // previous_ starts equal to current_, so a restore() before any adopt() returns to the opened
    // text.
    current_ = previous_ = parsed.declaration;
    previousText_ = currentText_;
    static std::atomic<int> made{0};
    // The process id and a counter give each EffectFile a folder of its own, even with several in
    // one process.
    folder_ = (std::filesystem::temp_directory_path() /
               ("ffgl-live-" + std::to_string(getpid()) + "-" + std::to_string(made++))).string();
    // The plugin reloads a changed body from the file itself: FX_SHADER_DIR/<the file's name>.
    const std::string folder = host::parentDirectory(path);
    // A path without a folder part uses the working directory.
    host::setEnvironment("FX_SHADER_DIR", folder.empty() ? "." : folder.c_str());
    return point(currentText_, error);
}

EffectFile::~EffectFile()
{
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
}

bool EffectFile::point(const std::string& text, std::string* error)
{
    // A new folder for every snapshot: the library's own reload looks at the user's file only.
    static std::atomic<int> version{0};
    // All EffectFiles share one counter for snapshot folders, so every snapshot gets a new folder.
    const std::string dir = folder_ + "/" + std::to_string(version++);
    const std::string snapshot = dir + "/" + host::fileName(path_);
    if (!host::makeDirectories(dir) || !onefile::writeFile(snapshot, text)) {
        *error = "cannot write " + snapshot;
        return false;
    }
    // The library is pointed at the snapshot only once the snapshot has been written.
    host::setEnvironment(onefile::kEffectFileVariable, snapshot.c_str());
    return true;
}

EffectFile::Change EffectFile::look(double now, std::string* message)
{
    // The file is polled at most every 0.25 s. If the last look was at 1.0, then now = 1.2 returns
    // None and now = 1.3 looks. A now earlier than the last look looks at once.
    if (lastLook_ >= 0.0 && now >= lastLook_ && now - lastLook_ < kLookInterval)
        return Change::None;
    lastLook_ = now;
    const long long stamp = stampOf(path_);
    std::string text;
    // When the read fails, stamp_ stays as it was, so the next look tries again.
    if (stamp == stamp_ || !onefile::readFile(path_, text))
        return Change::None;
    // The stamp is taken even for text that does not parse, so a broken file is reported once and
    // not again until it changes.
    stamp_ = stamp;
    const onefile::ParsedEffectFile parsed = onefile::parseEffectFile(text, path_);
    if (!parsed.ok()) {
        *message = parsed.errorText() + "the declaration does not parse: the last good effect keeps running";
        return Change::Broken;
    }
    // An unchanged declaration needs no snapshot, because the plugin reloads the body from the
    // user's file itself.
    if (parsed.declaration == current_)
        return Change::Body;
    pending_ = parsed.declaration;
    pendingText_ = text;
    return Change::Declaration;
}

bool EffectFile::adopt(std::string* error)
{
    // If the snapshot cannot be written, nothing moves and the current declaration stays.
    if (!point(pendingText_, error))
        return false;
    previous_ = current_;
    previousText_ = currentText_;
    current_ = pending_;
    currentText_ = pendingText_;
    return true;
}

bool EffectFile::restore(std::string* error)
{
    // previous_ is left as it is, so a second restore() gives the same text again.
    current_ = previous_;
    currentText_ = previousText_;
    return point(currentText_, error);
}

std::vector<std::pair<unsigned, float>> carriedValues(const std::vector<host::ParamInfo>& oldParams,
                                                      const std::vector<float>& oldValues,
                                                      const std::vector<host::ParamInfo>& newParams)
{
    std::vector<std::pair<unsigned, float>> carried;
    for (const host::ParamInfo& before : oldParams) {
        // Text parameters, and parameters with no old value, are not carried.
        if (before.isText() || before.index >= oldValues.size())
            continue;
        const auto now = std::find_if(newParams.begin(), newParams.end(),
                                      [&](const host::ParamInfo& p) { return p.name == before.name; });
        // Parameters are matched by name. One that changed from option to range, or the other way,
        // is skipped.
        if (now == newParams.end() || now->isText() || now->isOption() != before.isOption())
            continue;
        float value = oldValues[before.index];
        if (now->isOption()) {
            // An option value is kept only if it is a valid position in the new list: with 3
            // labels, 2 is kept and 3 is dropped.
            if (value < 0.0f || value > static_cast<float>(now->optionLabels.size()) - 1.0f)
                continue;
        } else if (now->hasRange()) {
            // Taking min and max copes with a range whose ends are reversed. For example, 1.5
            // moving into a 0..1 range becomes 1.
            value = std::clamp(value, std::min(now->minimum, now->maximum), std::max(now->minimum, now->maximum));
        }
        carried.emplace_back(now->index, value);
    }
    return carried;
}

}  // namespace live
