// ffgl-render render: frames from a file or the built-in clip through a plugin into files.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "FfmpegSource.h"
#include "FileSystem.h"
#include "FrameSink.h"
#include "GeneratedClip.h"
#include "Options.h"
#include "PamFile.h"
#include "PluginLibrary.h"
#include "Renderer.h"

namespace cli {
namespace {

constexpr int kDefaultWidth = 1280, kDefaultHeight = 720;
constexpr double kDefaultFps = 30, kDefaultSeconds = 4;

int fail(const std::string& message)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    return 1;
}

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
    const bool still = probe.fps <= 0 || probe.duration <= 0;
    o.width = o.width ? o.width : probe.width;
    o.height = o.height ? o.height : probe.height;
    o.fps = o.fps > 0 ? o.fps : (still ? kDefaultFps : probe.fps);
    return host::FfmpegSource::open(o.input, probe, o.width, o.height, o.fps, frameLimit(o, o.fps, !still), error);
}

bool resolveSettings(const RenderOptions& o, const host::PluginLibrary& plugin, host::RenderSettings* settings,
                     std::string* error)
{
    settings->width = o.width;
    settings->height = o.height;
    settings->fps = o.fps;
    settings->bpm = o.bpm;
    settings->startTime = o.start;
    settings->layout = o.pad ? host::InputLayout::Padded : host::InputLayout::Exact;
    for (const std::string& text : o.settings) {
        host::ParamSetting setting;
        if (!host::parseParamSetting(text, plugin.params(), &setting, error)) {
            *error = "--set " + *error;
            return false;
        }
        settings->params.push_back(setting);
    }
    return true;
}

std::string defaultOutput(const std::string& pluginPath)
{
    std::string stem = host::fileStem(pluginPath);
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "out/" + stem + ".mov";
}

// One line on standard error, rewritten in place at most twice a second.
class Progress {
public:
    Progress(int total, bool enabled) : total_(total), enabled_(enabled), start_(Clock::now()), last_(start_) {}
    void frameDone(int frame)
    {
        done_ = frame + 1;
        const auto now = Clock::now();
        if (!enabled_ || now - last_ < std::chrono::milliseconds(500))
            return;
        last_ = now;
        print();
    }
    void finish()
    {
        if (printed_) {
            print();
            std::fprintf(stderr, "\n");
        }
        std::fprintf(stderr, "rendered %d frames in %.1f s (%.1f fps)\n", done_, seconds(), done_ / std::max(1e-9, seconds()));
    }

private:
    using Clock = std::chrono::steady_clock;
    void print()
    {
        const std::string of = total_ > 0 ? "/" + std::to_string(total_) : "";
        std::fprintf(stderr, "\rframe %d%s  %.1f fps   ", done_, of.c_str(), done_ / seconds());
        printed_ = true;
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    int total_;
    bool enabled_, printed_ = false;
    int done_ = 0;
    Clock::time_point start_, last_;
};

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

}  // namespace

int runRender(const std::vector<std::string>& args)
{
    RenderOptions o;
    std::string error;
    if (!parseRenderOptions(args, &o, &error))
        return fail(error + "\n" + kUsage + host::describeOutputFormats());
    if (o.outputs.empty())
        o.outputs.push_back(defaultOutput(o.plugin));
    for (const std::string& path : o.outputs)
        if (!host::isKnownOutput(path))
            return fail("unknown output format '" + path + "'; known extensions:\n" + host::describeOutputFormats());

    auto plugin = host::PluginLibrary::load(o.plugin, &error);
    if (!plugin)
        return fail(error);
    auto source = openInput(o, &error);
    host::RenderSettings settings;
    if (!source || !resolveSettings(o, *plugin, &settings, &error))
        return fail(error);
    auto context = openContext(&error);
    if (!context)
        return fail(error);
    auto sinks = openSinks(o.outputs, host::SinkSettings{o.width, o.height, o.fps, o.background}, &error);
    if (sinks.empty())
        return fail(error);

    std::fprintf(stderr, "rendering %s through %s at %dx%d, %s fps\n", source->describe().c_str(),
                 plugin->info().name.c_str(), o.width, o.height, host::formatValue(static_cast<float>(o.fps)).c_str());
    Progress progress(source->frameCount(), !o.quiet);
    bool written = true;
    const bool rendered = host::renderClip(*plugin, *source, settings, [&](int frame, const host::Image& image) {
        for (auto& sink : sinks)
            written = sink->write(image) && written;
        progress.frameDone(frame);
        return written;
    }, &error);
    progress.finish();
    bool finished = true;
    for (auto& sink : sinks) {
        std::string sinkError;
        if (sink->finish(&sinkError))
            std::printf("wrote %s\n", sink->describe().c_str());
        else
            finished = fail(sinkError) == 0;
    }
    context.reset();
    plugin->unload();
    if (!rendered)
        return fail(error);
    return written && finished ? 0 : 1;
}

}  // namespace cli
