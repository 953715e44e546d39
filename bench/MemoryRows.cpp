/*
 * Prints, per scenario, the texture storage the plugin's instances hold, as differences of
 * ffglex::liveTextureBytes around instances driven through DirectInstance. measure() takes a
 * baseline, starts one instance and draws a few frames, then starts a second with the same
 * settings, draws it and gives the first one more frame. It reads the count again after releasing
 * both. printMemoryRows uploads one input texture that every scenario shares and formats each
 * Footprint in megabytes and output frames.
 */
#include "MemoryRows.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "DirectInstance.h"
#include "gl/HostGL.h"
#include "gpu/GLObjectCounts.h"

namespace bench {
namespace {

// A row: parameter values by name (an option by its index).
struct MemoryScenario {
    const char* label;
    // Pairs of parameter name and value, applied in order.
    std::vector<std::pair<const char*, float>> values;
};

// Person scope keeps Edge Smooth (0.8 by default) on; Material 2 is Fragment.
const std::vector<MemoryScenario> kScenarios = {
    {"defaults", {}},
    {"Studio_3D=1", {{"Studio_3D", 1.0f}}},
    {"Motion_Mode=Motion", {{"Motion_Mode", 1.0f}}},
    {"Person, debris", {{"Scope", 1.0f}, {"Material", 2.0f}, {"Debris", 1.0f}}},
    {"everything on", {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}, {"Material", 2.0f}, {"Debris", 1.0f}}},
};

// Frames enough for every target the settings use to exist.
constexpr int kFrames = 3;

// Any failure stops at once. The instance may already exist, so the caller releases it either way.
bool start(DirectInstance& instance, const Size& size, const MemoryScenario& scenario)
{
    if (!instance.create(size))
        return false;
    for (const auto& [name, value] : scenario.values)
        if (!instance.setParam(name, value))
            return false;
    return true;
}

// Draws indices first to first+count−1; frames(first, 3, 1, …) draws only index 3, continuing the
// first instance's clock.
bool frames(DirectInstance& instance, int first, int count, const FFGLTextureStruct& input)
{
    for (int i = first; i < first + count; ++i)
        if (!instance.frame(i, input))
            return false;
    return true;
}

struct Footprint {
    bool ok = false;
    std::int64_t one = 0;     // bytes with one instance
    std::int64_t second = 0;  // bytes a second instance adds
    std::int64_t left = 0;    // bytes still held once both are freed (0 unless something leaks)
};

// The plugin's texture storage with one instance, then two, each after a few frames.
Footprint measure(const Size& size, const MemoryScenario& scenario, const FFGLTextureStruct& input)
{
    Footprint f;
    // The baseline excludes storage held before either instance exists.
    const std::int64_t before = ffglex::liveTextureBytes();
    DirectInstance first, second;
    if (start(first, size, scenario) && frames(first, 0, kFrames, input)) {
        f.one = ffglex::liveTextureBytes() - before;
        // Once the second instance has drawn, the first draws one more frame with both alive
        // before the total is read.
        f.ok = start(second, size, scenario) && frames(second, 0, kFrames, input) && frames(first, kFrames, 1, input);
        // The second instance's share is the total minus the baseline minus the first instance's
        // share.
        f.second = ffglex::liveTextureBytes() - before - f.one;
    }
    // Both are released even after a failed start; a DirectInstance with no handle skips
    // deinstantiation.
    second.release();
    first.release();
    // Nonzero only when storage outlived both instances; the row then carries a warning.
    f.left = ffglex::liveTextureBytes() - before;
    return f;
}

std::string mbAndFrames(std::int64_t bytes, const Size& size)
{
    // One RGBA8 output frame: 1920×1080 gives 8,294,400 bytes, so 16.6 MB prints as about 2.00
    // frames.
    const double frame = 4.0 * size.width * size.height;
    char text[64];
    std::snprintf(text, sizeof text, "%7.1f MB %5.2f frames", static_cast<double>(bytes) / 1e6,
                  static_cast<double>(bytes) / frame);
    return text;
}

}  // namespace

void printMemoryHeading()
{
    std::printf("\nGPU memory per instance: the texture storage the plugin holds after %d frames (pooled targets\n"
                "counted once per context); an output frame is width x height x 4 bytes. \"everything on\": Motion,\n"
                "Studio 3D, Person scope with Edge Smooth, debris (Fragment).\n",
                kFrames);
}

void printMemoryRows(const Size& size, const host::Image& image)
{
    const std::string sizeText = sizeLabel(size);
    host::GLTexture texture;
    if (!texture.create(image.width, image.height)) {
        std::printf("%-11s %-22s failed: cannot make the input texture\n", sizeText.c_str(), "memory");
        return;
    }
    texture.upload(image);
    const auto w = static_cast<FFUInt32>(image.width), h = static_cast<FFUInt32>(image.height);
    // The same image size is used for both the width/height pair and the hardware pair of the
    // record.
    const FFGLTextureStruct input{w, h, w, h, texture.name()};
    for (const MemoryScenario& scenario : kScenarios) {
        const Footprint f = measure(size, scenario, input);
        // A failed scenario prints its row and the loop continues with the next one.
        if (!f.ok) {
            std::printf("%-11s %-22s failed: the plugin failed a frame\n", sizeText.c_str(), scenario.label);
            continue;
        }
        std::printf("%-11s %-22s one instance %s; a second adds %s%s\n", sizeText.c_str(), scenario.label,
                    mbAndFrames(f.one, size).c_str(), mbAndFrames(f.second, size).c_str(),
                    f.left ? " (storage left after both were freed!)" : "");
    }
    // The input texture is released only after every scenario has used it.
    texture.release();
    std::fflush(stdout);
}

}  // namespace bench
