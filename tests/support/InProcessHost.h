#pragma once
// A host output driving ZedoDovo in this process through its dispatch (the code behind plugMain),
// in the GL context current when it is opened: its own input texture and framebuffer, and one
// instance. The input is a figure moving across a transparent frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ffgl/Dispatch.h"
#include "ffgl/ProgramsSettled.h"
#include "gpu/GL.h"
#include "support/ZedoDovoParameters.h"

namespace zdtest {

inline FFMixed pointerArgument(const void* p)
{
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}

inline FFUInt32 zedoDovoParameterIndex(const char* name)
{
    const auto& table = zedoDovoParameters();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return static_cast<FFUInt32>(i);
    return ~0u;
}

// A soft-edged opaque body swinging left and right at time t, on full transparency; premultiplied
// RGBA, bottom row first. Deterministic in (w, h, t).
inline std::vector<uint8_t> movingFigure(int w, int h, double t)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    const double cx = w * (0.5 + 0.25 * std::sin(t * 2.0)), cy = h * 0.45;
    const double rx = w * 0.18, ry = h * 0.38;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double a = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 6.0, 0.0, 1.0);
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(a * (90 + 150.0 * x / w));
            p[1] = static_cast<uint8_t>(a * (200 - 120.0 * y / h));
            p[2] = static_cast<uint8_t>(a * 60);
            p[3] = static_cast<uint8_t>(a * 255);
        }
    return px;
}

// Code 15 on an instance, from any thread; whether the plugin took the value.
inline bool setParameter(void* instance, const char* name, float value)
{
    SetParameterStruct s{zedoDovoParameterIndex(name), {}};
    std::memcpy(&s.NewParameterValue.UIntValue, &value, sizeof value);
    return ffgl::dispatch(ffgl::FF_SET_PARAMETER, pointerArgument(&s), instance).UIntValue == ffgl::FF_SUCCESS;
}

// Code 16: the value the host set last.
inline float getParameter(void* instance, const char* name)
{
    FFMixed index;
    index.UIntValue = zedoDovoParameterIndex(name);
    FFMixed value = ffgl::dispatch(ffgl::FF_GET_PARAMETER, index, instance);
    float out = 0.0f;
    std::memcpy(&out, &value.UIntValue, sizeof out);
    return out;
}

class InProcessOutput {
public:
    // The instance first: the plugin sets up its GL loader then, before any GL call of the host's.
    bool open(int w, int h)
    {
        FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
        void* made = ffgl::dispatch(ffgl::FF_INSTANTIATE_GL, pointerArgument(&viewport), nullptr).PointerValue;
        instance = made == ffgl::failPointer() ? nullptr : made;
        makeTarget(w, h);
        return instance != nullptr;
    }

    // An instance made elsewhere, driven from this context with host objects made here.
    void attach(void* made, int w, int h)
    {
        makeTarget(w, h);
        instance = made;
    }

    bool set(const char* name, float value) const { return setParameter(instance, name, value); }

    // Whether the instance has built every program it asked for: the frames after draw as in a show.
    bool settled() const
    {
        return ffgl::dispatch(ffgl::kGetProgramsSettled, pointerArgument(nullptr), instance).UIntValue == ffgl::FF_TRUE;
    }

    // The clip at `time` through the instance into the output's framebuffer; the plugin's result.
    FFUInt32 process(double time)
    {
        const std::vector<uint8_t> figure = movingFigure(width, height, time);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, figure.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        FFGLTextureStruct record{static_cast<FFUInt32>(width), static_cast<FFUInt32>(height),
                                 static_cast<FFUInt32>(width), static_cast<FFUInt32>(height), texture};
        FFGLTextureStruct* inputs[] = {&record};
        ProcessOpenGLStruct frame{1, inputs, framebuffer};
        ffgl::dispatch(ffgl::FF_SET_TIME, pointerArgument(&time), instance);
        const FFUInt32 result = ffgl::dispatch(ffgl::FF_PROCESS_OPENGL, pointerArgument(&frame), instance).UIntValue;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return result;
    }

    std::vector<uint8_t> read() const
    {
        std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return out;
    }

    // A new output size: the host's texture and framebuffer, and the instance told (code 10).
    bool resize(int w, int h)
    {
        releaseHostObjects();
        makeTarget(w, h);
        FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
        return ffgl::dispatch(ffgl::FF_RESIZE, pointerArgument(&viewport), instance).UIntValue == ffgl::FF_SUCCESS;
    }

    // Code 19, in whatever context is current.
    bool free()
    {
        const bool freed =
            ffgl::dispatch(ffgl::FF_DEINSTANTIATE_GL, pointerArgument(nullptr), instance).UIntValue == ffgl::FF_SUCCESS;
        instance = nullptr;
        return freed;
    }

    // The host's own textures and framebuffer, in the context they were made in.
    void releaseHostObjects()
    {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        glDeleteTextures(1, &output_);
        framebuffer = texture = output_ = 0;
    }

    void* instance = nullptr;
    GLuint texture = 0, framebuffer = 0;  // the input, and the framebuffer the plugin draws into
    int width = 0, height = 0;

private:
    static GLuint makeTexture(int w, int h)
    {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }

    void makeTarget(int w, int h)
    {
        width = w;
        height = h;
        texture = makeTexture(w, h);
        output_ = makeTexture(w, h);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint output_ = 0;
};

// A show's settings: half scale, the person keyed and Digital debris (pooled targets and debris
// programs in play), and a still glitch pattern (no Rate), so frames depend on the host time alone.
// Whether the instance took every value.
inline bool setShowSettings(const InProcessOutput& out)
{
    return out.set("Rate", 0.0f) && out.set("Render_Scale", 3.0f) && out.set("Scope", 1.0f) &&
           out.set("Material", 11.0f) && out.set("Debris", 1.0f) && out.set("Amount", 0.6f);
}

}  // namespace zdtest
