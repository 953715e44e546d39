#pragma once
// Command-line options of ffgl-render, parsed without touching the plugin or the OS.
#include <string>
#include <vector>

#include "Image.h"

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
    bool quiet = false;
    host::Background background = host::Background::Checker;
    std::vector<std::string> settings;  // "Name=value", checked against the plugin later
};

bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions* options, std::string* error);

extern const char* const kUsage;

}  // namespace cli
