// <plugin>-check: the build's check of a C++ plugin (made by zd_add_plugin from the plugin's own
// sources). Its effect's composed programs must compile; its ID goes to a file for the effects
// declared in one file, which may not take it.
//   <plugin>-check --glslang PATH --work DIR --stamp FILE --id-file FILE --owner NAME [--search DIR]...
#include <cstdio>

#include "fx/FXBase.h"
#include "ffgl/PluginRecord.h"
#include "onefile/CheckTool.h"

namespace {

// The body's file in one of the folders searched, or its bare name.
std::string bodyPath(const onefile::CheckOptions& options)
{
    std::string name = "effect body";
    CFFGLPlugin* made = nullptr;
    const ffgl::PluginRecord* record = ffgl::registeredPlugin();
    if (record && record->factory && record->factory(&made) == ffgl::FF_SUCCESS && made) {
        if (const auto* effect = dynamic_cast<const FXBase*>(made); effect && !effect->BodyFileName().empty())
            name = effect->BodyFileName();
        delete made;
    }
    for (const std::string& dir : options.all("search"))
        if (FILE* f = std::fopen((dir + "/" + name).c_str(), "rb")) {
            std::fclose(f);
            return dir + "/" + name;
        }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    onefile::CheckOptions options;
    if (!onefile::parseCheckOptions(argc, argv, options))
        return 2;
    return onefile::checkRegisteredEffect(options, bodyPath(options));
}
