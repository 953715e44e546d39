#pragma once
// The rendering core: frames from a source through one plugin instance, with the host clock
// advancing one frame interval per frame and the bar phase following the tempo. Used by the
// command-line renderer and by anything else that needs rendered frames (contact sheets, tests).
// The host's GL context must be current.
#include <functional>
#include <string>
#include <vector>

#include "media/FrameSource.h"
#include "plugin/ParamSettings.h"
#include "plugin/PluginInstance.h"

namespace host {

class PluginLibrary;

struct RenderSettings {
    int width = 1280, height = 720;  // the instance viewport and output size
    double fps = 30;
    float bpm = 120;
    double startTime = 0;  // host time of frame 0, seconds
    InputLayout layout = InputLayout::Exact;
    std::vector<ParamSetting> params;  // applied before the first frame
};

// Host time of frame i: start + i / fps.
double frameTime(int frame, const RenderSettings& settings);
// Position inside a 4/4 bar: fract(seconds * bpm / 240).
float barPhase(double seconds, float bpm);

// Gets each output frame (premultiplied, top row first); returning false stops the render.
using FrameHandler = std::function<bool(int frame, const Image& output)>;

// Renders through an existing instance (its parameters as they are).
bool renderWith(PluginInstance& instance, FrameSource& source, const RenderSettings& settings,
                const FrameHandler& onFrame, std::string* error);
// Makes an instance, applies settings.params, renders every frame, releases the instance.
bool renderClip(PluginLibrary& plugin, FrameSource& source, const RenderSettings& settings,
                const FrameHandler& onFrame, std::string* error);
// The same, collecting the frames.
std::vector<Image> renderFrames(PluginLibrary& plugin, FrameSource& source, const RenderSettings& settings,
                                std::string* error);

}  // namespace host
