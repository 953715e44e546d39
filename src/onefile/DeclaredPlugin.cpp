/*
 * Keeps the library's single declared plugin. load() parses a file and, only on success, replaces
 * the kept declaration, text, file name and record; create() builds a DeclaredEffect from what is
 * kept.
 */
#include "onefile/DeclaredPlugin.h"

#include "onefile/DeclaredEffect.h"

namespace onefile {
namespace {

FFResult createLibraryEffect(CFFGLPlugin** instance) { return libraryPlugin().create(instance); }

}  // namespace

bool DeclaredPlugin::load(const std::string& text, const std::string& path)
{
    lastParse_ = parseEffectFile(text, path);
    if (!lastParse_.ok())
        return false;
    declaration_ = lastParse_.declaration;
    text_ = text;
    // Takes the part after the last '/' or '\'; with neither, find_last_of gives npos, and npos +
    // 1 is 0, so the whole path is kept. For example, "fx/Glow.glsl" gives "Glow.glsl".
    fileName_ = path.substr(path.find_last_of("/\\") + 1);
    description_ = declaration_.description;
    about_ = declaration_.about;
    record_ = ffgl::makePluginRecord(declaration_.id.c_str(), declaration_.name.c_str(), ffgl::FF_EFFECT, 1, 0,
                                     description_.c_str(), about_.c_str(), createLibraryEffect);
    loaded_ = true;
    return true;
}

FFResult DeclaredPlugin::create(CFFGLPlugin** instance) const
{
    if (!instance || !loaded_)
        return ffgl::FF_FAIL;
    *instance = new DeclaredEffect(declaration_, embedded::GlslFile{fileName_.c_str(), text_.c_str()});
    return ffgl::FF_SUCCESS;
}

DeclaredPlugin& libraryPlugin()
{
    static DeclaredPlugin plugin;
    return plugin;
}

}  // namespace onefile
