/*
 * Drives a plugin instance over a frame source. Each frame gets its host time and bar phase, is
 * processed, and the output is passed to a handler. renderClip creates the instance, applies the
 * parameter settings, runs renderWith and releases the instance. renderFrames collects every
 * output image or none.
 */
#include "cli/Renderer.h"

#include <cmath>

#include "plugin/PluginLibrary.h"

namespace host {

// Example: frame 3 at 30 fps from start time 1 gives 1.1 s.
double frameTime(int frame, const RenderSettings& settings) { return settings.startTime + frame / settings.fps; }

float barPhase(double seconds, float bpm)
{
    // A 4/4 bar is four beats, so bars = seconds * bpm / 60 / 4. Example: 3 s at 120 bpm is 1.5
    // bars, phase 0.5.
    const double bars = seconds * bpm / 240.0;
    return static_cast<float>(bars - std::floor(bars));
}

bool renderWith(PluginInstance& instance, FrameSource& source, const RenderSettings& settings,
                const FrameHandler& onFrame, std::string* error)
{
    Image input, output;
    for (int frame = 0; source.next(input); ++frame) {
        const double t = frameTime(frame, settings);
        instance.setTime(t);
        instance.setBeat(settings.bpm, barPhase(t, settings.bpm));
        // A processing failure stops the loop, and the message names the frame.
        if (!instance.processFrame(input, &output, settings.layout)) {
            if (error) *error = "the plugin failed to process frame " + std::to_string(frame);
            return false;
        }
        // A handler returning false ends the run early, and that still counts as success.
        if (onFrame && !onFrame(frame, output))
            return true;
    }
    // The source's error is checked after the loop, so a read failure is not taken for the end of
    // the input.
    if (!source.error().empty()) {
        if (error) *error = source.error();
        return false;
    }
    return true;
}

bool renderClip(PluginLibrary& plugin, FrameSource& source, const RenderSettings& settings,
                const FrameHandler& onFrame, std::string* error)
{
    auto instance = PluginInstance::create(plugin, settings.width, settings.height, error);
    if (!instance)
        return false;
    bool ok = true;
    // Every setting is tried even after one is rejected, so the message names the last rejection.
    // Rendering is skipped if any was rejected.
    for (const ParamSetting& p : settings.params)
        if (!instance->setParam(p.index, p.value)) {
            if (error) *error = "the plugin rejected " + formatValue(p.value) + " for parameter " + std::to_string(p.index);
            ok = false;
        }
    ok = ok && renderWith(*instance, source, settings, onFrame, error);
    // Released on every path once creation succeeded.
    instance->release();
    return ok;
}

std::vector<Image> renderFrames(PluginLibrary& plugin, FrameSource& source, const RenderSettings& settings,
                                std::string* error)
{
    std::vector<Image> frames;
    const bool ok = renderClip(plugin, source, settings, [&frames](int, const Image& output) {
        frames.push_back(output);
        return true;
    }, error);
    // All or nothing: on failure the frames already collected are dropped.
    if (!ok)
        frames.clear();
    return frames;
}

}  // namespace host
