#pragma once
// ffgl-render live FILE.glsl: an effect written as one file, run without a build step through the
// live window's plugin library (RudoEffectFile, src/onefile), which reads the effect from the file
// the environment names. The window watches the file: a changed body the plugin reloads by itself
// (FX_SHADER_DIR points at the file's folder), a changed declaration re-creates the effect, and a
// declaration that does not parse is reported while the last good effect keeps running.
//
// The library reads a copy of the file's last good text (a snapshot of the same name in a folder
// of the window's own), so that a declaration whose effect fails to build can be undone by loading
// the snapshot before it again.
#include <string>
#include <utility>
#include <vector>

#include "onefile/EffectDeclaration.h"
#include "plugin/PluginInfo.h"

namespace live {

// True for an effect file rather than a plugin library (anything but .so, .dll and .dylib).
bool isEffectFile(const std::string& path);

// The live window's plugin library: FX_EFFECT_LIBRARY when set, else the one built with the host.
std::string effectFileLibrary();

class EffectFile {
public:
    enum class Change { None, Body, Declaration, Broken };

    // Reads and checks the file and points the library at a snapshot of it; false with the
    // problems ("file:line: error: ...", one a line).
    bool open(const std::string& path, std::string* error);
    ~EffectFile();

    // Looks at the file at most every kLookInterval seconds of `now`. Declaration: the new text is
    // the library's to load (take it with adopt(), or undo with restore()). Broken: `message` has
    // the declaration's problems; the last good declaration stays.
    Change look(double now, std::string* message);
    // The library reads the text of the last look from now on; restore() goes back to the text
    // adopted before it.
    bool adopt(std::string* error);
    bool restore(std::string* error);

    const std::string& path() const { return path_; }
    const onefile::EffectDeclaration& declaration() const { return current_; }

    static constexpr double kLookInterval = 0.25;

private:
    bool point(const std::string& text, std::string* error);

    std::string path_;
    std::string folder_;  // the snapshots'
    onefile::EffectDeclaration current_, pending_;
    std::string currentText_, previousText_, pendingText_;
    onefile::EffectDeclaration previous_;
    long long stamp_ = -1;
    double lastLook_ = -1.0;
};

// The values of the old parameters that the new ones of the same name can take: an option's
// number while the new list has it, a range value limited to the new range; (new index, value).
std::vector<std::pair<unsigned, float>> carriedValues(const std::vector<host::ParamInfo>& oldParams,
                                                      const std::vector<float>& oldValues,
                                                      const std::vector<host::ParamInfo>& newParams);

}  // namespace live
