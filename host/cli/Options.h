#pragma once
// Command-line options of ffgl-render, parsed without touching the plugin or the OS.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/Image.h"

namespace cli {

struct RenderOptions {
    std::string plugin;
    std::string input;                 // empty: the built-in clip
    std::vector<std::string> outputs;  // empty: the default output
    int width = 0, height = 0;         // 0: the input's size, or 1280x720
    double fps = 0;                    // 0: the input's rate, or 30
    double duration = -1;              // seconds; < 0: whole video, 4 s for the clip and stills
    int frames = -1;                   // overrides duration
    float bpm = 120;
    double start = 0;
    bool pad = false;
    bool rough = false;  // behave as a careless host would (see HostManners.h)
    bool quiet = false;
    host::Background background = host::Background::Checker;
    std::vector<std::string> settings;  // "Name=value", checked against the plugin later
};

bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions* options, std::string* error);

// One command's options: flags take no value; value options take the next argument or the
// "--name=value" form and say whether the value is valid.
template <class Options>
struct OptionTable {
    std::map<std::string, std::function<void(Options&)>> flags;
    std::map<std::string, std::function<bool(const std::string& value, Options&)>> values;
};

// Parses args against the table into options, which start from the caller's defaults; the one
// argument without "--" is the plugin path (Options::plugin), which is required.
template <class Options>
bool parseArguments(const std::vector<std::string>& args, const OptionTable<Options>& table, const std::string& command,
                    Options* options, std::string* error)
{
    Options& o = *options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        const bool attached = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
        if (attached) {  // --size=64x64
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
        }
        if (auto flag = table.flags.find(name); flag != table.flags.end() && !attached) {
            flag->second(o);
        } else if (auto opt = table.values.find(name); opt != table.values.end()) {
            if (!attached && i + 1 >= args.size()) {
                *error = name + " needs a value";
                return false;
            }
            if (!attached)
                value = args[++i];
            if (!opt->second(value, o)) {
                *error = "invalid value '" + value + "' for " + name;
                return false;
            }
        } else if (name.rfind("--", 0) != 0 && o.plugin.empty()) {
            o.plugin = name;
        } else {
            *error = (name.rfind("--", 0) == 0 ? "unknown option '" : "unexpected argument '") + args[i] + "'";
            return false;
        }
    }
    if (o.plugin.empty()) {
        *error = command + " needs the path of a plugin library";
        return false;
    }
    return true;
}

bool parsePositive(const std::string& text, double* value);
bool parseSize(const std::string& text, int* width, int* height);  // "WxH"

extern const char* const kUsage;

}  // namespace cli
