#pragma once
// Reloading an effect body while the effect runs, for the effect's developer. With FX_SHADER_DIR
// naming a folder, a body that was embedded from NAME.glsl is read from DIR/NAME.glsl whenever
// that file exists and changes. The file is looked at (its size and write time only) at most
// every kLookInterval seconds; its text is read only when those changed. Without the variable, or
// for a body that came from no file, no file is ever touched. Every file and environment access
// goes through src/platform.
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace fx {

class BodyReload {
public:
    static constexpr double kLookInterval = 0.25;  // seconds
    static constexpr const char* kFolderVariable = "FX_SHADER_DIR";

    // Reads the folder from the environment; off when it is unset or empty, or fileName is empty.
    void watch(const std::string& fileName);
    bool on() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& fileName() const { return fileName_; }

    // The file's text now, when it is there and reads (the body an instance starts from).
    std::optional<std::string> fileText() const;
    // Forgets what it saw: the next look reads the file (if it exists) and hands out its text
    // unless that equals `builtText`, the body the programs were built from.
    void restart(const std::string& builtText);
    // The file's text when it differs from the text handed out last (or given to restart); nothing
    // when the file is missing, unchanged or unreadable, or the last look was less than
    // kLookInterval seconds before `now` (monotonic seconds).
    std::optional<std::string> changedText(double now);

private:
    std::string fileName_;
    std::string path_;
    platform::FileStamp stamp_;
    double lastLook_ = 0.0;
    bool looked_ = false;
    std::string lastText_;
};

}  // namespace fx
