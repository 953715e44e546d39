// bench_reload: what an author sees when they save ZedoDovo's body while it runs with FX_SHADER_DIR,
// driven through plugMain as a live window drives it (frames back to back, each read back). For
// each save: the time from the save to the first frame that shows the new body, the frames drawn
// meanwhile (none means the host's output stood still until the new programs were ready), and each
// frame's time up to and including that first new one, in steady frames of the same size (where
// a frame waited for the compile, it shows there). Mesa's shader cache is off, as on a machine
// that never built the new text. Figures, no verdicts.
//
// Each save changes what the body draws into a 4 x 4 corner to a new mark (the rest of the body as
// it is, so the compiler does the body's whole work), which tells the new picture from the old.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "BenchTiming.h"
#include "os/Environment.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"

#ifndef ZD_PLUGIN_PATH
#define ZD_PLUGIN_PATH ""
#endif
#ifndef ZD_BODY_PATH
#define ZD_BODY_PATH ""
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kBodyFile = "zedodovo_body.glsl";
constexpr const char* kBodyEnd = "    fragColor = finishFrom(col, al, uv0, s4);\n";
constexpr int kSaves = 3;
constexpr int kSteadyFrames = 10;
// Frames before the steady ones are timed, and between saves: the instance builds its specialised
// forms a step a frame after it starts and after each new picture.
constexpr int kSettleFrames = 50;
constexpr double kGiveUpSeconds = 60.0;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string readText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The body with its corner drawn in red `mark` / 255.
std::string markedBody(const std::string& body, int mark)
{
    std::string text = body;
    const size_t at = text.find(kBodyEnd);
    if (at == std::string::npos)
        return {};
    char corner[200];
    std::snprintf(corner, sizeof corner,
                  "    if (gl_FragCoord.x < 4.0 && gl_FragCoord.y < 4.0) fragColor = vec4(%d.0 / 255.0, 0.0, 0.0, 1.0);\n",
                  mark);
    return text.insert(at + std::string(kBodyEnd).size(), corner);
}

// Saved as an editor does: the whole file written again.
void save(const fs::path& folder, const std::string& text)
{
    std::ofstream(folder / kBodyFile, std::ios::binary | std::ios::trunc) << text;
}

int cornerMark(GLuint framebuffer)
{
    unsigned char pixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixel[0];
}

struct Frame {
    double ms = 0;
    int mark = -1;
};

Frame drawFrame(host::PluginInstance& instance, int index)
{
    const Clock::time_point start = Clock::now();
    Frame frame;
    if (instance.setTime(index * bench::kHostFrameStep) && instance.process())
        frame.mark = cornerMark(instance.hostFramebuffer());
    frame.ms = secondsSince(start) * 1000.0;
    return frame;
}

struct SaveFigures {
    bool ok = false;
    double toPictureMs = 0;
    int framesMeanwhile = 0;
    std::vector<double> frameMs;  // from the save to the first new picture, that one included
};

SaveFigures measureSave(host::PluginInstance& instance, const fs::path& folder, const std::string& body, int mark,
                        int& frameIndex)
{
    SaveFigures figures;
    save(folder, markedBody(body, mark));
    const Clock::time_point saved = Clock::now();
    while (secondsSince(saved) < kGiveUpSeconds) {
        const Frame frame = drawFrame(instance, frameIndex++);
        if (frame.mark < 0)
            return figures;
        figures.frameMs.push_back(frame.ms);
        if (frame.mark == mark) {
            figures.ok = true;
            figures.toPictureMs = secondsSince(saved) * 1000.0;
            return figures;
        }
        ++figures.framesMeanwhile;
    }
    return figures;
}

void runSize(host::PluginLibrary& plugin, const fs::path& folder, const std::string& body, const bench::Size& size)
{
    int mark = 1;
    save(folder, markedBody(body, mark));
    const std::string label = bench::sizeLabel(size);
    std::string error;
    const Clock::time_point start = Clock::now();
    std::unique_ptr<host::PluginInstance> instance =
        host::PluginInstance::create(plugin, size.width, size.height, &error);
    const double instantiateMs = secondsSince(start) * 1000.0;
    if (!instance || !instance->uploadInput(bench::inputFrame(size))) {
        std::printf("%-10s  failed: %s\n", label.c_str(), error.c_str());
        return;
    }
    int frameIndex = 0;
    std::vector<double> steady;
    for (int i = 0; i < kSettleFrames + kSteadyFrames; ++i) {
        const Frame frame = drawFrame(*instance, frameIndex++);
        if (i >= kSettleFrames)
            steady.push_back(frame.ms);
    }
    const double steadyMs = bench::median(steady);
    std::printf("%-10s  instantiate %.0f ms, steady frame %.1f ms\n", label.c_str(), instantiateMs, steadyMs);
    for (int i = 0; i < kSaves; ++i) {
        // The looks at the file are spread over time; a save lands anywhere between two.
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 70 * i));
        for (int k = 0; k < kSettleFrames; ++k)  // the specialised forms of the last save settle
            drawFrame(*instance, frameIndex++);
        const SaveFigures f = measureSave(*instance, folder, body, ++mark, frameIndex);
        if (!f.ok) {
            std::printf("%-10s  save %d: the new picture never came\n", label.c_str(), i + 1);
            continue;
        }
        std::string frames;
        for (const double ms : f.frameMs) {
            char one[32];
            std::snprintf(one, sizeof one, " %.1f", ms / std::max(steadyMs, 1e-3));
            frames += one;
        }
        std::printf("%-10s  save %d: %6.0f ms to the new picture, %2d frames drawn meanwhile; frames (steady):%s\n",
                    label.c_str(), i + 1, f.toPictureMs, f.framesMeanwhile, frames.c_str());
    }
    // The specialised forms after the last save, built a step a frame.
    double settleLongest = 0;
    for (int k = 0; k < kSettleFrames; ++k)
        settleLongest = std::max(settleLongest, drawFrame(*instance, frameIndex++).ms);
    std::printf("%-10s  the %d frames after the last new picture: longest %.0f ms (%.1f steady frames)\n",
                label.c_str(), kSettleFrames, settleLongest, settleLongest / std::max(steadyMs, 1e-3));
    instance->release();
}

}  // namespace

int main(int argc, char** argv)
{
    host::setEnvironmentDefault("MESA_SHADER_CACHE_DISABLE", "true");
    bench::Options defaults;
    defaults.sizes = {{640, 360}, {1280, 720}};
    bench::Start start = bench::startBenchmark("bench_reload", argc, argv, defaults);
    if (!start.context)
        return start.exitCode;
    const std::string body = readText(ZD_BODY_PATH);
    if (markedBody(body, 0).empty()) {
        std::fprintf(stderr, "bench_reload: %s does not end as expected\n", ZD_BODY_PATH);
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_reload_" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    host::setEnvironment("FX_SHADER_DIR", folder.string().c_str());
    const std::string path = start.options.pluginPath.empty() ? ZD_PLUGIN_PATH : start.options.pluginPath;
    std::string error;
    std::unique_ptr<host::PluginLibrary> plugin = host::PluginLibrary::load(path, &error);
    if (!plugin) {
        std::fprintf(stderr, "bench_reload: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    host::PluginLibrary::setLogHandler([](const std::string&) {});  // the reload messages, every save
    std::printf("plugin:   %s (%s)\nsaves of %s with a new mark in its corner, frames back to back:\n",
                plugin->info().name.c_str(), path.c_str(), kBodyFile);
    for (const bench::Size& size : start.options.sizes)
        runSize(*plugin, folder, body, size);
    fs::remove_all(folder);
    return 0;
}
