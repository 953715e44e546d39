#pragma once
// ffgl-render live: one plugin instance in a window, driven through the host library with the
// same plugMain calls as `ffgl-render render` (time, beat, input upload, process, read back), the
// window's context being the host context. Runs until the window closes, or runs a script.
#include <string>
#include <vector>

namespace live {

struct LiveOptions {
    std::string plugin;
    std::string input;   // a file ffmpeg reads; empty: the built-in clip
    std::string camera;  // a V4L2 device; empty: none
    int width = 0, height = 0;  // the plugin's output; 0: 640x360
    double fps = 30.0;          // the frame interval of steps and scripts
    float bpm = 120.0f;
    std::string script;  // a script file; empty: a person drives the window
};

// The exit code: 0, 1 on failure, 2 for a bad script line or option.
int runLive(const LiveOptions& options);

}  // namespace live
