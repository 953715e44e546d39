/*
 * Drives one plugin instance through ffgl::dispatch, the entry plugMain forwards to, so that
 * effect() can reach the instance's FXBase between frames. create() must come first: it stores the
 * size, takes the handle and makes the output texture and the framebuffer that frame() draws into.
 * setParam, frame and settle then pass that handle to every dispatch, and release() hands it back
 * and frees the GL objects.
 */
#include "DirectInstance.h"

#include "BenchSetup.h"
#include "PixelProbe.h"
#include "ffgl/Dispatch.h"
#include "plugin/FFGLCall.h"

namespace bench {

bool DirectInstance::create(const Size& size)
{
    size_ = size;
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    void* made = ffgl::dispatch(ffgl::FF_INSTANTIATE_GL, host::mixedPointer(&viewport), nullptr).PointerValue;
    // A failed instantiation leaves handle_ null, so create() returns false before making any GL
    // object and release() skips deinstantiation.
    handle_ = host::isFailPointer(made) ? nullptr : made;
    return handle_ && output_.create(size.width, size.height) && framebuffer_.create(output_);
}

bool DirectInstance::setParam(const std::string& name, float value)
{
    const auto& params = effect().GetParams();
    // The parameter's index is its position in the effect's own list; an unknown name returns
    // false without dispatching.
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i]->GetName() == name) {
            SetParameterStruct set{static_cast<FFUInt32>(i), host::mixedFloat(value)};
            return ffgl::dispatch(ffgl::FF_SET_PARAMETER, host::mixedPointer(&set), handle_).UIntValue ==
                   ffgl::FF_SUCCESS;
        }
    return false;
}

bool DirectInstance::frame(int index, const FFGLTextureStruct& input)
{
    // The clock comes from the index: frame 3 runs at 3 × kHostFrameStep, so frames replayed at an
    // index see the same time.
    double time = index * kHostFrameStep;
    ffgl::dispatch(ffgl::FF_SET_TIME, host::mixedPointer(&time), handle_);
    const host::SingleInputFrame frame(input, framebuffer_.name());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.name());
    glViewport(0, 0, size_.width, size_.height);
    const bool ok =
        host::low32(ffgl::dispatch(ffgl::FF_PROCESS_OPENGL, host::mixedPointer(&frame.frame), handle_)) == ffgl::FF_SUCCESS;
    // Unbinds before the read; consumeFramebuffer binds its own read target and leaves none bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    consumeFramebuffer(framebuffer_.name());
    return ok;
}

int DirectInstance::settle(int index, const FFGLTextureStruct& input, int most)
{
    // The check comes before each frame, so a settled instance returns 0 without drawing. With
    // most = 600 it draws at most 601 frames and returns -1 if still unsettled.
    for (int frames = 0; frames <= most; ++frames) {
        if (effect().ProgramsSettled())
            return frames;
        if (!frame(index + frames, input))
            return -1;
    }
    return -1;
}

void DirectInstance::release()
{
    if (handle_)
        ffgl::dispatch(ffgl::FF_DEINSTANTIATE_GL, host::mixedUInt(0), handle_);
    handle_ = nullptr;
    framebuffer_.release();
    output_.release();
}

}  // namespace bench
