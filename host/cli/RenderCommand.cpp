// ffgl-render render: frames from a file or the built-in clip through a plugin into files.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "media/FfmpegSource.h"
#include "os/FileSystem.h"
#include "media/FrameSink.h"
#include "media/GeneratedClip.h"
#include "Options.h"
#include "media/PamFile.h"
#include "plugin/PluginLibrary.h"
#include "cli/Renderer.h"

namespace cli {
namespace {

// Size of the built-in clip when --size is absent.
constexpr int kDefaultWidth = 1280, kDefaultHeight = 720;
// kDefaultSeconds is the length rendered for the built-in clip and stills when neither --frames
// nor --duration is given. kDefaultFps is their rate when --fps is absent.
constexpr double kDefaultFps = 30, kDefaultSeconds = 4;

// Process exit codes: 1 when loading, rendering or writing fails, 2 for bad arguments.
constexpr int kFailed = 1, kUsageError = 2;

int fail(const std::string& message, int code = kFailed)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    return code;
}

// Precedence is --frames, then --duration times fps rounded, then the default. Example: a duration
// of 0.01 s at 30 fps rounds to 0 and is raised to 1. With neither option at 30 fps the clip gets
// 120 frames, while a video gets -1, meaning until the file ends.
int frameLimit(const RenderOptions& o, double fps, bool wholeFileByDefault)
{
    if (o.frames > 0)
        return o.frames;
    if (o.duration > 0)
        return std::max(1, static_cast<int>(std::lround(o.duration * fps)));
    return wholeFileByDefault ? -1 : static_cast<int>(std::lround(kDefaultSeconds * fps));
}

// Fills in size and rate from the input where the user gave none, and opens it.
std::unique_ptr<host::FrameSource> openInput(RenderOptions& o, std::string* error)
{
    if (o.input.empty()) {
        o.width = o.width ? o.width : kDefaultWidth;
        o.height = o.height ? o.height : kDefaultHeight;
        o.fps = o.fps > 0 ? o.fps : kDefaultFps;
        return std::make_unique<host::GeneratedClip>(o.width, o.height, o.fps, frameLimit(o, o.fps, false));
    }
    // The image is converted to premultiplied alpha before it is handed to the source.
    if (host::extensionLower(o.input) == "pam") {  // read without ffmpeg, handed over at its own size
        host::Image image;
        if (!host::readPam(o.input, &image, error))
            return nullptr;
        host::premultiply(image);
        o.width = o.width ? o.width : image.width;
        o.height = o.height ? o.height : image.height;
        o.fps = o.fps > 0 ? o.fps : kDefaultFps;
        return std::make_unique<host::StillSource>(std::move(image), frameLimit(o, o.fps, false), o.input);
    }
    host::MediaProbe probe;
    if (!host::probeMedia(o.input, &probe, error))
        return nullptr;
    // A probe without a positive rate or duration is treated as a still. It renders at 30 fps for
    // the default length instead of to the end of the file.
    const bool still = probe.fps <= 0 || probe.duration <= 0;
    o.width = o.width ? o.width : probe.width;
    o.height = o.height ? o.height : probe.height;
    o.fps = o.fps > 0 ? o.fps : (still ? kDefaultFps : probe.fps);
    // The source is asked for the final size and rate, which may differ from the file's own.
    return host::FfmpegSource::open(o.input, probe, o.width, o.height, o.fps, frameLimit(o, o.fps, !still), error);
}

bool parseSettings(const RenderOptions& o, const host::PluginLibrary& plugin, std::vector<host::ParamSetting>* params,
                   std::string* error)
{
    for (const std::string& text : o.settings) {
        host::ParamSetting setting;
        // Each --set text is resolved against the library's parameters. The first bad one stops
        // the loop, and its message gets the "--set " prefix to name the option.
        if (!host::parseParamSetting(text, plugin.params(), &setting, error)) {
            *error = "--set " + *error;
            return false;
        }
        params->push_back(setting);
    }
    return true;
}

// Size and rate come from the options once the input has filled in what the user left open.
host::RenderSettings renderSettings(const RenderOptions& o, std::vector<host::ParamSetting> params)
{
    host::RenderSettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.fps = o.fps;
    settings.bpm = o.bpm;
    settings.startTime = o.start;
    // --pad gives the plugin input textures with padded storage; otherwise their storage has the
    // exact size.
    settings.layout = o.pad ? host::InputLayout::Padded : host::InputLayout::Exact;
    settings.params = std::move(params);
    return settings;
}

std::string defaultOutput(const std::string& pluginPath)
{
    // Lowercased stem, so a plugin file named "Trails.so" writes to "out/trails.mov".
    std::string stem = host::fileStem(pluginPath);
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "out/" + stem + ".mov";
}

// A line on standard error every few seconds (plain lines read well in terminals and logs alike).
class Progress {
public:
    // The first line comes two seconds after start, then one every five seconds. A render shorter
    // than two seconds prints only the final summary.
    Progress(int total, bool enabled) : total_(total), enabled_(enabled), start_(Clock::now()), next_(start_ + kFirst) {}
    void frameDone(int frame)
    {
        // Counted even when disabled, because finish prints its summary regardless of --quiet.
        done_ = frame + 1;
        if (!enabled_ || Clock::now() < next_)
            return;
        next_ = Clock::now() + kEvery;
        // At least two seconds have passed when this runs, so the division is never by zero.
        const double fps = done_ / seconds();
        std::string line = "frame " + std::to_string(done_);
        if (total_ > 0)
            line += "/" + std::to_string(total_) + " (" + std::to_string(done_ * 100 / total_) + "%)";
        char rate[64];
        std::snprintf(rate, sizeof rate, ", %.1f fps", fps);
        line += rate;
        if (total_ > done_) {
            std::snprintf(rate, sizeof rate, ", about %.0f s left", (total_ - done_) / fps);
            line += rate;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    void finish() const
    {
        // The max guards the rate against a zero elapsed time.
        std::fprintf(stderr, "rendered %d frames in %.1f s (%.1f fps)\n", done_, seconds(), done_ / std::max(1e-9, seconds()));
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFirst{2}, kEvery{5};
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    int total_;
    bool enabled_;
    int done_ = 0;
    Clock::time_point start_, next_;
};

// Opens the paths in order. The first failure returns an empty list with the error set, and the
// sinks already opened are destroyed. Callers treat an empty list as failure.
std::vector<std::unique_ptr<host::FrameSink>> openSinks(const std::vector<std::string>& paths,
                                                        const host::SinkSettings& settings, std::string* error)
{
    std::vector<std::unique_ptr<host::FrameSink>> sinks;
    for (const std::string& path : paths) {
        auto sink = host::openSink(path, settings, error);
        if (!sink)
            return {};
        sinks.push_back(std::move(sink));
    }
    return sinks;
}

using Sinks = std::vector<std::unique_ptr<host::FrameSink>>;

// The frames written to every sink; false (with a message) when the render or a sink failed.
bool renderToSinks(host::PluginLibrary& plugin, host::FrameSource& source, const host::RenderSettings& settings,
                   Sinks& sinks, bool quiet, int* frames, std::string* error)
{
    std::fprintf(stderr, "rendering %s through %s at %dx%d, %s fps\n", source.describe().c_str(),
                 plugin.info().name.c_str(), settings.width, settings.height,
                 host::formatValue(static_cast<float>(settings.fps)).c_str());
    Progress progress(source.frameCount(), !quiet);
    bool written = true;
    // Every sink is written on every frame even after one fails, since write() sits left of &&.
    // Once a write fails, written stays false, no more frames are counted, and returning false
    // ends renderClip early but as a success.
    const bool rendered = host::renderClip(plugin, source, settings, [&](int frame, const host::Image& image) {
        for (auto& sink : sinks)
            written = sink->write(image) && written;
        *frames += written ? 1 : 0;
        progress.frameDone(frame);
        return written;
    }, error);
    progress.finish();
    // A stop caused by a sink counts as success in renderClip, so the write failure needs its own
    // message here.
    if (rendered && !written && error)
        *error = "writing the frames failed";
    return rendered && written;
}

// Closes every sink; names what was written only when the whole render went into it.
bool finishSinks(Sinks& sinks, bool complete)
{
    // Every sink is finished even after an earlier one fails. Each failure prints its own message.
    bool ok = true;
    for (auto& sink : sinks) {
        std::string error;
        if (!sink->finish(&error)) {
            fail(error);
            ok = false;
        } else if (complete) {
            std::printf("wrote %s\n", sink->describe().c_str());
        } else {
            std::fprintf(stderr, "ffgl-render: left incomplete: %s\n", sink->describe().c_str());
        }
    }
    return ok;
}

}  // namespace

int runRender(const std::vector<std::string>& args)
{
    RenderOptions o;
    std::string error;
    if (!parseRenderOptions(args, &o, &error))
        return fail(error + "\n" + kUsage + host::describeOutputFormats(), kUsageError);
    // The default output is out/<stem>.mov.
    if (o.outputs.empty())
        o.outputs.push_back(defaultOutput(o.plugin));
    // Extensions are checked before the plugin is loaded, so an unknown format is a usage error
    // costing no load.
    for (const std::string& path : o.outputs)
        if (!host::isKnownOutput(path))
            return fail("unknown output format '" + path + "'; known extensions:\n" + host::describeOutputFormats(),
                        kUsageError);

    auto plugin = host::PluginLibrary::load(o.plugin, &error,
                                            o.rough ? host::HostManners::Rough : host::HostManners::Polite);
    if (!plugin)
        return fail(error);
    std::vector<host::ParamSetting> params;
    // Settings are checked against the library's parameters before any input or GL context is
    // opened. A bad setting is a usage error.
    if (!parseSettings(o, *plugin, &params, &error))
        return fail(error, kUsageError);
    // Must run before the sinks and renderSettings, because it fills in the size and rate they
    // use.
    auto source = openInput(o, &error);
    if (!source)
        return fail(error);
    auto context = openContext(&error);
    if (!context)
        return fail(error);
    // Sinks receive the size and rate that openInput filled in, plus the background for formats
    // without alpha.
    Sinks sinks = openSinks(o.outputs, host::SinkSettings{o.width, o.height, o.fps, o.background}, &error);
    if (sinks.empty())
        return fail(error);

    int frames = 0;
    bool rendered = renderToSinks(*plugin, *source, renderSettings(o, std::move(params)), sinks, o.quiet, &frames,
                                  &error);
    // A render that produced nothing, such as from an empty video, is turned into a failure.
    if (rendered && frames == 0) {
        rendered = false;
        error = "no frame came from " + source->describe();
    }
    // With no frame written, the sinks are dropped unfinished, so finishSinks names no file.
    if (!rendered && frames == 0)
        sinks.clear();  // nothing was written: no file is named
    // Sinks are finished even after a failed render that wrote frames, so partial files are closed
    // and reported as incomplete.
    const bool finished = finishSinks(sinks, rendered);
    // The context is released before the plugin library is unloaded.
    context.reset();
    plugin->unload();
    // A render failure outranks the finish result and returns 1.
    if (!rendered)
        return fail(error.empty() ? "the render failed" : error);
    return finished ? 0 : kFailed;
}

}  // namespace cli
