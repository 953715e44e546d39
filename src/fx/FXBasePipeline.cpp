// The frame pipeline. For now: the main pass straight into the host's framebuffer.
#include "fx/FXBase.h"
#include "gpu/ScopedBindings.h"

using namespace ffgl;

FFResult FXBase::Init() { return FF_SUCCESS; }

void FXBase::Clean() {}

FFResult FXBase::Render(ProcessOpenGLStruct* frame)
{
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0])
        return FF_FAIL;
    const FFGLTextureStruct& input = *frame->inputTextures[0];
    const float maxU = input.HardwareWidth ? static_cast<float>(input.Width) / input.HardwareWidth : 1.0f;
    const float maxV = input.HardwareHeight ? static_cast<float>(input.Height) / input.HardwareHeight : 1.0f;
    {
        ffglex::ScopedProgramBinding program(shader.program());
        ffglex::ScopedTextureUnit unit0(0);
        ffglex::Scoped2DTextureBinding inputBinding(input.Handle);
        shader.setInt("inputTexture", 0);
        shader.setVec2("maxUV", maxU, maxV);
        shader.setFloat("beatClock", beatClock_.advance(barPhase));
        if (hookOverridden(kBeforeMainDraw))
            BeforeMainDraw();
        quad.draw();
        if (hookOverridden(kAfterMainDraw))
            AfterMainDraw();
    }
    return FF_SUCCESS;
}
