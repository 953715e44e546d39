#pragma once
// The registration record of a plugin library whose effect is declared in one file: built from the
// declaration (ID, name, description, about) with a factory that makes a DeclaredEffect. A plugin
// built with fxbase_add_effect holds its file's text; the live window's library reads a file that
// the host names (EffectFileLibrary.cpp).
#include <string>

#include "ffgl/PluginRecord.h"
#include "onefile/EffectDeclaration.h"

namespace onefile {

class DeclaredPlugin {
public:
    // Reads the declaration of `text`, the file at `path` (errors name the path; the body is reloaded
    // by the file's name, see FXBase). On success the record and the factory follow it; on failure
    // they stay as they were (nothing, the first time) and the errors are kept.
    bool load(const std::string& text, const std::string& path);
    const ffgl::PluginRecord* record() const { return loaded_ ? &record_ : nullptr; }
    const ParsedEffectFile& lastParse() const { return lastParse_; }

    // The factory of the record: a DeclaredEffect of the current declaration.
    FFResult create(CFFGLPlugin** instance) const;

private:
    bool loaded_ = false;
    EffectDeclaration declaration_;
    std::string text_, fileName_, description_, about_;
    ParsedEffectFile lastParse_;
    ffgl::PluginRecord record_{};
};

// The library's one declared plugin, for its registration record's factory (a plain function).
DeclaredPlugin& libraryPlugin();

}  // namespace onefile
