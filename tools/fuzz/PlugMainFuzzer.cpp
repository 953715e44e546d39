// A libFuzzer target over plugMain, as a hostile host would call it. The input is a script of
// calls: each picks a function code, the GL context current for it (either of two, or none), an
// instance handle (live, freed, null or foreign), and the code's argument: an integer with garbage
// in its upper half, or a valid buffer of fuzzed contents, or null. Never a pointer no host could
// pass. Viewports and inputs are kept small so the time goes to the binding, not to the
// rasteriser.
//
// A crash, a sanitizer report, a GL error left behind by a call, or a change of the host's GL state
// across a call is a finding (the last two trap).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl/GLContext.h"
#include "gl/GLStateSnapshot.h"
#include "gl/HostGL.h"
#include "ffgl/FFGLTypes.h"

extern "C" FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);

namespace {

// Every plugMain call of the run, reported when the fuzzer exits.
unsigned long long g_calls = 0;

FFMixed callPlugMain(FFUInt32 code, FFMixed input, FFInstanceID instance)
{
    ++g_calls;
    return plugMain(code, input, instance);
}

void reportCalls() { std::fprintf(stderr, "fuzz: %llu plugMain calls\n", g_calls); }

// Reads the fuzzer's bytes; past the end everything reads as zero.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    float f32()
    {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double f64()
    {
        const uint64_t bits = u32() | (static_cast<uint64_t>(u32()) << 32);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Small values most of the time, anything now and then.
    uint32_t smallOrAny(uint32_t small) { return u8() < 240 ? u8() % small : u32(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

FFMixed integer(uint32_t value, Bytes& in)
{
    const uint64_t bits = (static_cast<uint64_t>(in.u32()) << 32) | value;  // a register's leftovers
    FFMixed m;
    std::memcpy(&m, &bits, sizeof m);
    return m;
}

FFMixed pointer(const void* p)
{
    FFMixed m;
    m.PointerValue = const_cast<void*>(p);
    return m;
}

void finding(const std::string& what)
{
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

constexpr int kTarget = 64;  // the host framebuffer's side

// What a host has around: two contexts, each with a framebuffer and input textures of its own.
struct HostSide {
    std::unique_ptr<host::GLContext> context;
    host::GLTexture colour, input8;
    host::GLFramebuffer framebuffer;
    GLuint inputFloat = 0, deleted = 0;

    bool create()
    {
        std::string error;
        context = host::GLContext::create(&error);
        if (!context || !host::GLContext::loadGL(&error)) {
            std::fprintf(stderr, "fuzz: no GL context: %s\n", error.c_str());
            return false;
        }
        if (!colour.create(kTarget, kTarget) || !framebuffer.create(colour) || !input8.create(32, 32))
            return false;
        host::Image picture(32, 32);
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = static_cast<uint8_t>((i * 37) % 256);
        for (size_t i = 3; i < picture.pixels.size(); i += 4)
            picture.pixels[i] = 255;
        input8.upload(picture);
        // A float input with NaN and infinite texels among ordinary ones.
        std::vector<float> texels(16 * 16 * 4, 0.5f);
        for (size_t i = 0; i < texels.size(); i += 7)
            texels[i] = (i % 2) ? NAN : INFINITY;
        glGenTextures(1, &inputFloat);
        glBindTexture(GL_TEXTURE_2D, inputFloat);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 16, 16, 0, GL_RGBA, GL_FLOAT, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenTextures(1, &deleted);
        glDeleteTextures(1, &deleted);  // a name a careless host still hands over
        return true;
    }
};

HostSide* g_hosts = nullptr;  // two, remade now and then

// Instances freed under the wrong context leave their GL objects to that context (the plugin may
// not touch them there), as they would in a real host until it destroys the context. The fuzzer's
// contexts would gather them without end, so every so many inputs both are destroyed and made anew.
constexpr int kInputsPerContexts = 400;

void remakeHosts()
{
    static HostSide hosts[2];
    for (HostSide& host : hosts) {
        if (host.context) {
            host.context->makeCurrent();
            host.colour.release();
            host.input8.release();
            host.framebuffer.release();
            glDeleteTextures(1, &host.inputFloat);
            host.inputFloat = 0;
            host.context.reset();
        }
        if (!host.create())
            std::abort();
    }
    g_hosts = hosts;
}

struct Handle {
    FFInstanceID id;
    int context;
};

class Session {
public:
    explicit Session(Bytes& in) : in_(in) {}

    void run()
    {
        for (int calls = 0; calls < 48 && !in_.done(); ++calls)
            call();
        // The next input starts from nothing: every live instance goes, in its own context.
        for (const Handle& h : live_) {
            g_hosts[h.context].context->makeCurrent();
            callPlugMain(ffgl::FF_DEINSTANTIATE_GL, pointer(nullptr), h.id);
        }
        g_hosts[0].context->makeCurrent();
    }

private:
    // 0: host 0, 1: host 1, 2: no context current.
    int chooseContext()
    {
        const uint8_t c = in_.u8();
        return c < 150 ? 0 : c < 230 ? 1 : 2;
    }

    FFInstanceID chooseHandle()
    {
        const uint8_t kind = in_.u8();
        if (kind < 200 && !live_.empty())
            return live_[in_.u8() % live_.size()].id;
        if (kind < 220 && !freed_.empty())
            return freed_[in_.u8() % freed_.size()];
        if (kind < 240)
            return nullptr;
        return &foreign_;  // an address that is no instance
    }

    uint32_t viewportSide() { return in_.u8() < 250 ? in_.u8() % 65 : in_.u32() % 70000; }

    FFGLTextureStruct textureRecord(const HostSide& host)
    {
        FFGLTextureStruct t{};
        t.Width = in_.smallOrAny(40);
        t.Height = in_.smallOrAny(40);
        t.HardwareWidth = t.Width + (in_.u8() < 200 ? 0 : in_.smallOrAny(40));
        t.HardwareHeight = t.Height + (in_.u8() < 200 ? 0 : in_.smallOrAny(40));
        const GLuint names[] = {host.input8.name(), host.inputFloat, 0, host.deleted, host.colour.name()};
        t.Handle = names[in_.u8() % 5];
        return t;
    }

    void call()
    {
        const uint8_t pick = in_.u8();
        const FFUInt32 code = pick < 200 ? kCommon[pick % std::size(kCommon)] : pick % 56;
        const int context = chooseContext();
        if (context < 2)
            g_hosts[context].context->makeCurrent();
        else
            g_hosts[0].context->doneCurrent();
        const FFInstanceID handle = chooseHandle();

        // The host's side of the call, as a host leaves it.
        GLStateGuard guard(context < 2 ? &g_hosts[context] : nullptr);
        FFMixed result{};
        switch (code) {
        case ffgl::FF_INSTANTIATE_GL:
        case ffgl::FF_RESIZE: {
            const FFGLViewportStruct viewport{in_.u32() % 8, in_.u32() % 8, viewportSide(), viewportSide()};
            const bool withStruct = in_.u8() < 240;
            result = callPlugMain(code, pointer(withStruct ? &viewport : nullptr), code == ffgl::FF_RESIZE ? handle : nullptr);
            if (code == ffgl::FF_INSTANTIATE_GL && result.PointerValue && result.PointerValue != ffgl::failPointer()) {
                if (context == 2)
                    finding("an instance was made without a GL context");
                live_.push_back({result.PointerValue, context});
            }
            break;
        }
        case ffgl::FF_DEINSTANTIATE_GL:
            result = callPlugMain(code, integer(0, in_), handle);
            forget(handle);
            break;
        case ffgl::FF_PROCESS_OPENGL: {
            const HostSide& host = g_hosts[context < 2 ? context : 0];
            FFGLTextureStruct records[2] = {textureRecord(host), textureRecord(host)};
            FFGLTextureStruct* inputs[2] = {&records[0], in_.u8() < 30 ? nullptr : &records[1]};
            ProcessOpenGLStruct frame{static_cast<FFUInt32>(in_.u8() % 3), in_.u8() < 20 ? nullptr : inputs, host.framebuffer.name()};
            const bool withStruct = in_.u8() < 245;
            result = callPlugMain(code, pointer(withStruct ? &frame : nullptr), handle);
            break;
        }
        case ffgl::FF_SET_PARAMETER: {
            SetParameterStruct set{in_.smallOrAny(24), integer(in_.u32(), in_)};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &set : nullptr), handle);
            break;
        }
        case ffgl::FF_SET_TIME: {
            const double time = in_.u8() < 128 ? in_.u8() / 30.0 : in_.f64();
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &time : nullptr), handle);
            break;
        }
        case ffgl::FF_SET_BEATINFO: {
            const SetBeatinfoStruct beat{in_.f32(), in_.f32()};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &beat : nullptr), handle);
            break;
        }
        case ffgl::FF_SET_HOSTINFO: {
            const SetHostinfoStruct info{in_.u8() < 128 ? "host" : nullptr, in_.u8() < 128 ? "7.3" : nullptr};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &info : nullptr), handle);
            break;
        }
        case ffgl::FF_GET_RANGE: {
            GetRangeStruct range{in_.smallOrAny(24), {0, 0}};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &range : nullptr), handle);
            break;
        }
        case ffgl::FF_GET_PARAMETER_ELEMENT_NAME:
        case ffgl::FF_GET_PARAMETER_ELEMENT_VALUE:
        case ffgl::FF_SET_PARAMETER_ELEMENT_VALUE: {
            struct {
                FFUInt32 parameter, element;
                FFMixed value;
            } element{in_.smallOrAny(24), in_.smallOrAny(16), integer(in_.u32(), in_)};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &element : nullptr), handle);
            readString(code == ffgl::FF_GET_PARAMETER_ELEMENT_NAME ? result : FFMixed{});
            break;
        }
        case ffgl::FF_GET_PARAM_GROUP:
        case ffgl::FF_GET_PARAM_DISPLAY_NAME: {
            char buffer[64] = {};
            const FFUInt32 capacity = in_.u8() % (sizeof buffer);
            GetStringStruct query{in_.smallOrAny(24), {in_.u8() < 240 ? buffer : nullptr, capacity}};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &query : nullptr), handle);
            break;
        }
        case ffgl::FF_GET_PARAMETER_EVENTS: {
            ParamEventStruct events[4] = {};
            GetParamEventsStruct query{static_cast<FFUInt32>(in_.u8() % 5), in_.u8() < 200 ? events : nullptr};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &query : nullptr), handle);
            break;
        }
        case ffgl::FF_GET_THUMBNAIL: {
            GetThumbnailStruct thumbnail{in_.u32(), in_.u32(), nullptr};
            result = callPlugMain(code, pointer(in_.u8() < 245 ? &thumbnail : nullptr), handle);
            break;
        }
        case ffgl::FF_GET_PARAMETER_NAME:
        case ffgl::FF_GET_PARAMETER_DISPLAY:
            result = callPlugMain(code, integer(in_.smallOrAny(24), in_), handle);
            readString(result);
            break;
        case ffgl::FF_GET_INFO:
        case ffgl::FF_GET_EXTENDED_INFO:
            result = callPlugMain(code, integer(in_.u32(), in_), handle);
            break;
        default:  // integer arguments, or none
            result = callPlugMain(code, integer(in_.smallOrAny(24), in_), handle);
            break;
        }
        guard.check(code);
    }

    // A host copies a returned text at once, at most a sane length.
    void readString(FFMixed result)
    {
        const auto* text = static_cast<const char*>(result.PointerValue);
        if (text && text != ffgl::failPointer())
            (void)strnlen(text, 4096);
    }

    void forget(FFInstanceID handle)
    {
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i].id == handle) {
                freed_.push_back(handle);
                live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    // The host binds its framebuffer and the viewport before a call; after it, the state must be
    // what it was, with no GL error pending.
    class GLStateGuard {
    public:
        explicit GLStateGuard(HostSide* host) : host_(host)
        {
            if (!host_)
                return;
            glBindFramebuffer(GL_FRAMEBUFFER, host_->framebuffer.name());
            glViewport(0, 0, kTarget, kTarget);
            while (glGetError() != GL_NO_ERROR) {
            }
            before_ = host::GLStateSnapshot::take();
        }
        void check(FFUInt32 code)
        {
            if (!host_)
                return;
            if (const GLenum error = glGetError(); error != GL_NO_ERROR)
                finding("code " + std::to_string(code) + " left GL error " + std::to_string(error));
            for (const std::string& difference : host::differences(before_, host::GLStateSnapshot::take()))
                finding("code " + std::to_string(code) + " changed the host's state: " + difference);
        }

    private:
        HostSide* host_;
        host::GLStateSnapshot before_;
    };

    static constexpr FFUInt32 kCommon[] = {
        ffgl::FF_INSTANTIATE_GL, ffgl::FF_INSTANTIATE_GL, ffgl::FF_PROCESS_OPENGL, ffgl::FF_PROCESS_OPENGL,
        ffgl::FF_PROCESS_OPENGL, ffgl::FF_SET_PARAMETER, ffgl::FF_SET_PARAMETER, ffgl::FF_GET_PARAMETER,
        ffgl::FF_GET_PARAMETER_DISPLAY, ffgl::FF_DEINSTANTIATE_GL, ffgl::FF_SET_TIME, ffgl::FF_SET_BEATINFO,
        ffgl::FF_RESIZE, ffgl::FF_GET_PARAMETER_NAME, ffgl::FF_GET_RANGE, ffgl::FF_GET_PARAM_DISPLAY_NAME,
        ffgl::FF_GET_PARAMETER_ELEMENT_NAME, ffgl::FF_GET_PARAMETER_EVENTS, ffgl::FF_DEINITIALISE,
        ffgl::FF_GET_INFO, ffgl::FF_INITIALISE_V2, ffgl::FF_GET_PLUGIN_CAPS, ffgl::FF_SET_HOSTINFO,
        ffgl::FF_CONNECT, ffgl::FF_DISCONNECT, ffgl::FF_ENABLE_PLUGIN_CAP, ffgl::FF_GET_THUMBNAIL,
    };

    Bytes& in_;
    std::vector<Handle> live_;
    std::vector<FFInstanceID> freed_;
    int foreign_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    if (inputs == 0)
        std::atexit(reportCalls);
    if (inputs++ % kInputsPerContexts == 0)
        remakeHosts();
    Bytes in(data, size);
    Session(in).run();
    return 0;
}
