// bench_frame: what one frame of a plugin costs when a host drives it, as a ratio to a plain copy
// pass of the same size measured in the same run: ZedoDovo, then the EchoTrail example with its
// three temporal passes (or the one library named on the command line). A plugin is spoken to only
// through plugMain, by the host library; ZedoDovo's debris rows (DebrisRows.h) go through the same
// dispatch in process, so that they can set up and count the pieces between timed frames. Figures,
// no verdicts: read them against the copy pass, which is what makes runs on different machines
// comparable.
#include <cstdio>
#include <string>
#include <vector>

#include "ArrivalRows.h"
#include "BenchOptions.h"
#include "BenchSetup.h"
#include "BenchTiming.h"
#include "CopyPass.h"
#include "DebrisRows.h"
#include "os/Environment.h"
#include "plugin/FFGLCall.h"
#include "MainPassReads.h"
#include "MemoryRows.h"
#include "plugin/ParamSettings.h"
#include "PixelProbe.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"
#include "ResultTable.h"

#ifndef ZD_PLUGIN_PATH
#define ZD_PLUGIN_PATH ""
#endif
#ifndef ZD_EXAMPLE_PLUGIN_PATH
#define ZD_EXAMPLE_PLUGIN_PATH ""
#endif

namespace {

using bench::Size;

// A row of the table: parameter settings as a user types them ("Name=value", an option by its
// label), and the one size the row belongs to (all sizes when empty).
struct Scenario {
    const char* label;
    std::vector<const char*> settings;
    Size onlySize;
};

const std::vector<Scenario> kZedoDovoScenarios = {
    {"defaults", {}, {}},
    {"Studio_3D=1", {"Studio_3D=1"}, {}},
    {"Motion_Mode=Motion", {"Motion_Mode=Motion"}, {}},
    {"Render_Scale=Full", {"Render_Scale=Full"}, {3840, 2160}},
};

// The example's echo, trail and glow: its three temporal passes on top of the framework's frame.
const std::vector<Scenario> kEchoTrailScenarios = {
    {"defaults", {}, {}},
    {"Delay=0", {"Delay=0"}, {}},  // an echo capture every other 60 Hz frame
};

// The rows a library gets, by the name it registers.
const std::vector<Scenario>& scenariosFor(const host::PluginLibrary& plugin)
{
    return plugin.info().name == "Rudo EchoTrail" ? kEchoTrailScenarios : kZedoDovoScenarios;
}

const std::vector<Size> kDefaultSizes = {{1280, 720}, {1920, 1080}, {3840, 2160}};
// The size of the debris rows (DebrisRows.h).
constexpr Size kDebrisSize{1920, 1080};
constexpr Size kInstantiateSize{1920, 1080};
// The size of the arrival rows (ArrivalRows.h).
constexpr Size kArrivalSize{1280, 720};

bool appliesTo(const Scenario& scenario, const Size& size)
{
    return scenario.onlySize.width == 0 || scenario.onlySize == size;
}

// Code 18 on its own, timed as a host would see it.
FFInstanceID instantiate(const host::PluginLibrary& plugin, const Size& size, double* ms)
{
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    FFMixed result{};
    *ms = bench::timeOnce([&] { result = plugin.call(ffgl::FF_INSTANTIATE_GL, host::mixedPointer(&viewport)); });
    return host::isFailPointer(result) ? nullptr : result.PointerValue;
}

void deinstantiate(const host::PluginLibrary& plugin, FFInstanceID handle)
{
    if (handle)
        plugin.callUInt(ffgl::FF_DEINSTANTIATE_GL, 0, handle);
}

bool applySettings(host::PluginInstance& instance, const Scenario& scenario, std::string* error)
{
    for (const char* text : scenario.settings) {
        host::ParamSetting setting;
        if (!host::parseParamSetting(text, instance.plugin().params(), &setting, error))
            return false;
        if (!instance.setParam(setting.index, setting.value)) {
            *error = std::string("the plugin rejected ") + text;
            return false;
        }
    }
    return true;
}

constexpr int kMostSettlingFrames = 600;

// One host frame: clock, process (17) into the host framebuffer, one pixel read back; a copy frame
// after each. Untimed frames first until every program is built, so that the timed frames draw
// what the settings draw in a show (a specialised form, not the general program).
bench::PairedTiming timePluginFrames(host::PluginInstance& instance, bench::CopyPass& copy,
                                     const bench::FrameCounts& counts)
{
    int first = 0;
    const auto hostFrame = [&instance, &first](int frame) {
        if (!instance.setTime((first + frame) * bench::kHostFrameStep) || !instance.process())
            return false;
        bench::consumeFramebuffer(instance.hostFramebuffer());
        return true;
    };
    for (; !instance.programsSettled(); ++first)
        if (first == kMostSettlingFrames || !hostFrame(0))
            return {};
    return bench::timePaired(counts, hostFrame, [&copy] { copy.drawFrame(); });
}

void runScenario(host::PluginLibrary& plugin, const Scenario& scenario, const host::Image& input,
                 bench::CopyPass& copy, const bench::FrameCounts& counts)
{
    const std::string sizeText = bench::sizeLabel({input.width, input.height});
    std::string error;
    std::unique_ptr<host::PluginInstance> instance = host::PluginInstance::create(plugin, input.width, input.height, &error);
    if (!instance) {
        bench::printFailedRow(sizeText, scenario.label, error);
        return;
    }
    if (applySettings(*instance, scenario, &error) && instance->uploadInput(input)) {
        const bench::PairedTiming timing = timePluginFrames(*instance, copy, counts);
        if (timing.ok)
            bench::printTableRow(sizeText, scenario.label, timing);
        else
            bench::printFailedRow(sizeText, scenario.label, "the plugin failed a frame or never built its programs");
    } else {
        bench::printFailedRow(sizeText, scenario.label, error.empty() ? "cannot upload the input" : error);
    }
    instance->release();
}

// The main pass's texture reads per pixel for each ZedoDovo row of the size: a figure that does not
// depend on the machine (see MainPassReads.h).
void printReadCounts(const Size& size, const host::Image& input)
{
    for (const Scenario& scenario : kZedoDovoScenarios) {
        if (!appliesTo(scenario, size))
            continue;
        std::string error;
        const bench::ReadFigures figures = bench::countMainPassReads(size, scenario.settings, input, &error);
        if (figures.ok)
            bench::printReadsRow(bench::sizeLabel(size), scenario.label, figures);
        else
            bench::printFailedRow(bench::sizeLabel(size), scenario.label, error);
    }
}

void runSize(host::PluginLibrary& plugin, const Size& size, const bench::FrameCounts& counts)
{
    const host::Image input = bench::inputFrame(size);
    bench::CopyPass copy;
    std::string error;
    if (copy.create(input, &error)) {
        for (const Scenario& scenario : scenariosFor(plugin))
            if (appliesTo(scenario, size))
                runScenario(plugin, scenario, input, copy, counts);
        if (size == kDebrisSize && &scenariosFor(plugin) == &kZedoDovoScenarios)
            bench::runDebrisRows(size, copy, counts);
    } else {
        bench::printFailedRow(bench::sizeLabel(size), "copy pass", error);
    }
    copy.release();
}

// First in the process, while nothing has built a program yet.
void runArrival()
{
    bench::CopyPass copy;
    std::string error;
    if (copy.create(bench::inputFrame(kArrivalSize), &error))
        bench::runArrivalRows(kArrivalSize, copy);
    else
        bench::printFailedRow(bench::sizeLabel(kArrivalSize), "copy pass", error);
    copy.release();
    std::printf("\n");
}

// One library's table. Both instances stay alive for the whole table, as a host's deck would: the
// programs they built stay in the shared cache for every instance made later.
bool runLibrary(const std::string& path, const bench::Options& options)
{
    std::string error;
    std::unique_ptr<host::PluginLibrary> plugin = host::PluginLibrary::load(path, &error);
    if (!plugin) {
        std::fprintf(stderr, "bench_frame: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("plugin:   %s (%s)\n", plugin->info().name.c_str(), path.c_str());
    double firstMs = 0, secondMs = 0;
    const FFInstanceID first = instantiate(*plugin, kInstantiateSize, &firstMs);
    const FFInstanceID second = first ? instantiate(*plugin, kInstantiateSize, &secondMs) : nullptr;
    if (!first || !second) {
        std::fprintf(stderr, "bench_frame: %s refused to instantiate (code 18)\n", path.c_str());
        deinstantiate(*plugin, first);
        return false;
    }
    std::printf("instantiate (code 18, %s): first %.1f ms, second %.1f ms\n\n", bench::sizeLabel(kInstantiateSize).c_str(),
                firstMs, secondMs);

    bench::printTableHeader("plugin");
    for (const Size& size : options.sizes)
        runSize(*plugin, size, bench::frameCountsFor(options, size));
    bench::printCountsFooter(options);
    if (&scenariosFor(*plugin) == &kZedoDovoScenarios) {
        std::printf("\nmain pass, counted on the path a GPU takes (a read in a skipped branch counts nothing):\n");
        for (const Size& size : options.sizes)
            printReadCounts(size, bench::inputFrame(size));
        bench::printMemoryHeading();
        for (const Size& size : options.sizes)
            bench::printMemoryRows(size, bench::inputFrame(size));
    }

    deinstantiate(*plugin, second);
    deinstantiate(*plugin, first);
    plugin->unload();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // As on a machine that never ran the plugin: every program is compiled and built on first use
    // (DebrisRows.h). Set before GL loads; an explicit value in the environment wins.
    host::setEnvironmentDefault("MESA_SHADER_CACHE_DISABLE", "true");
    const bench::Start start =
        bench::startBenchmark("bench_frame", argc, argv, bench::Options{kDefaultSizes, 0, 0, {}});
    if (!start.context)
        return start.exitCode;
    const bench::Options& options = start.options;
    if (options.pluginPath.empty())
        runArrival();
    if (options.arrivalOnly)
        return 0;
    const std::vector<std::string> paths = options.pluginPath.empty()
                                               ? std::vector<std::string>{ZD_PLUGIN_PATH, ZD_EXAMPLE_PLUGIN_PATH}
                                               : std::vector<std::string>{options.pluginPath};
    bool ok = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            std::printf("\n");
        ok = runLibrary(paths[i], options) && ok;
    }
    return ok ? 0 : 1;
}
