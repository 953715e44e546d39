#include "MemoryRows.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/Dispatch.h"
#include "fx/FXBase.h"
#include "gl/HostGL.h"
#include "gpu/GLObjectCounts.h"
#include "plugin/FFGLCall.h"

namespace bench {
namespace {

// A row: parameter values by name (an option by its index).
struct MemoryScenario {
    const char* label;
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

// An instance made through the plugin's dispatch, drawing into a host framebuffer of its size.
class CountedInstance {
public:
    bool create(const Size& size, const MemoryScenario& scenario)
    {
        size_ = size;
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
        void* made = ffgl::dispatch(ffgl::FF_INSTANTIATE_GL, host::mixedPointer(&viewport), nullptr).PointerValue;
        handle_ = host::isFailPointer(made) ? nullptr : made;
        if (!handle_ || !output_.create(size.width, size.height) || !framebuffer_.create(output_))
            return false;
        for (const auto& [name, value] : scenario.values)
            if (!setParam(name, value))
                return false;
        return true;
    }
    bool frames(int first, int count, const FFGLTextureStruct& input)
    {
        bool ok = true;
        for (int i = first; ok && i < first + count; ++i) {
            double time = i / 60.0;
            ffgl::dispatch(ffgl::FF_SET_TIME, host::mixedPointer(&time), handle_);
            const host::SingleInputFrame frame(input, framebuffer_.name());
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.name());
            glViewport(0, 0, size_.width, size_.height);
            ok = host::low32(ffgl::dispatch(ffgl::FF_PROCESS_OPENGL, host::mixedPointer(&frame.frame), handle_)) ==
                 ffgl::FF_SUCCESS;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        glFinish();
        return ok;
    }
    void release()
    {
        if (handle_)
            ffgl::dispatch(ffgl::FF_DEINSTANTIATE_GL, host::mixedUInt(0), handle_);
        handle_ = nullptr;
        framebuffer_.release();
        output_.release();
    }

private:
    bool setParam(const std::string& name, float value)
    {
        const auto& params = static_cast<const FXBase*>(static_cast<CFFGLPlugin*>(handle_))->GetParams();
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->GetName() == name) {
                SetParameterStruct set{static_cast<FFUInt32>(i), host::mixedFloat(value)};
                return ffgl::dispatch(ffgl::FF_SET_PARAMETER, host::mixedPointer(&set), handle_).UIntValue ==
                       ffgl::FF_SUCCESS;
            }
        return false;
    }

    FFInstanceID handle_ = nullptr;
    Size size_;
    host::GLTexture output_;
    host::GLFramebuffer framebuffer_;
};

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
    const std::int64_t before = ffglex::liveTextureBytes();
    CountedInstance first, second;
    if (first.create(size, scenario) && first.frames(0, kFrames, input)) {
        f.one = ffglex::liveTextureBytes() - before;
        f.ok = second.create(size, scenario) && second.frames(0, kFrames, input) && first.frames(kFrames, 1, input);
        f.second = ffglex::liveTextureBytes() - before - f.one;
    }
    second.release();
    first.release();
    f.left = ffglex::liveTextureBytes() - before;
    return f;
}

std::string mbAndFrames(std::int64_t bytes, const Size& size)
{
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
    const FFGLTextureStruct input{w, h, w, h, texture.name()};
    for (const MemoryScenario& scenario : kScenarios) {
        const Footprint f = measure(size, scenario, input);
        if (!f.ok) {
            std::printf("%-11s %-22s failed: the plugin failed a frame\n", sizeText.c_str(), scenario.label);
            continue;
        }
        std::printf("%-11s %-22s one instance %s; a second adds %s%s\n", sizeText.c_str(), scenario.label,
                    mbAndFrames(f.one, size).c_str(), mbAndFrames(f.second, size).c_str(),
                    f.left ? " (storage left after both were freed!)" : "");
    }
    texture.release();
    std::fflush(stdout);
}

}  // namespace bench
