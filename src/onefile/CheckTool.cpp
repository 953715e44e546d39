/*
 * Holds the command-line parsing and the final steps that both check programs share.
 * parseCheckOptions fills CheckOptions, which callers read through one() and all().
 * checkRegisteredEffect then makes an instance through the registration record, checks its
 * programs when it is an FXBase, and writes the ID file and the stamp.
 */
#include "onefile/CheckTool.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ffgl/PluginRecord.h"
#include "fx/FXBase.h"
#include "onefile/ProgramCheck.h"

namespace onefile {

std::string CheckOptions::one(const std::string& name) const
{
    const auto it = values.find(name);
    // The last value given wins; an absent option, or one whose value had no items, gives an empty
    // text.
    return it == values.end() || it->second.empty() ? std::string() : it->second.back();
}

const std::vector<std::string>& CheckOptions::all(const std::string& name) const
{
    static const std::vector<std::string> none;
    const auto it = values.find(name);
    return it == values.end() ? none : it->second;
}

bool parseCheckOptions(int argc, char** argv, CheckOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            options.positional.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value\n", argv[0], arg.c_str());
            return false;
        }
        // A value may be a CMake list: its items count as the option given once each.
        const std::string value = argv[++i];
        std::vector<std::string>& items = options.values[arg.substr(2)];
        // Splits on ';' and skips empty items: "a;;b" gives "a" then "b", and an empty value gives
        // none. The loop runs while from <= size, so the item after the last ';' is taken too.
        for (size_t from = 0; from <= value.size();) {
            const size_t to = std::min(value.find(';', from), value.size());
            if (to > from)
                items.push_back(value.substr(from, to - from));
            from = to + 1;
        }
    }
    return true;
}

int checkRegisteredEffect(const CheckOptions& options, const std::string& bodyPath)
{
    const ffgl::PluginRecord* record = ffgl::registeredPlugin();
    CFFGLPlugin* made = nullptr;
    if (!record || !record->factory || record->factory(&made) != ffgl::FF_SUCCESS || !made) {
        std::fprintf(stderr, "%s: error: the plugin's registration record makes no instance\n", bodyPath.c_str());
        return 1;
    }
    std::unique_ptr<CFFGLPlugin> instance(made);
    // An instance that is no FXBase skips the program check but still gets its ID file and stamp.
    const auto* effect = dynamic_cast<const FXBase*>(instance.get());
    std::string report;
    if (effect) {
        const CheckSettings settings{options.one("glslang"), options.one("work"), bodyPath};
        if (!checkPrograms(*effect, settings, report)) {
            std::fputs(report.c_str(), stderr);
            return 1;
        }
    }
    const std::string id(record->info.PluginUniqueID, record->info.PluginUniqueID + 4);
    // The ID file's line is the four ID characters, a space and the owner, which is the layout
    // fxbase-check reads from its --taken files.
    if (!options.one("id-file").empty() && !writeFile(options.one("id-file"), id + " " + options.one("owner") + "\n"))
        return 1;
    return writeFile(options.one("stamp"), id + "\n") ? 0 : 1;
}

}  // namespace onefile
