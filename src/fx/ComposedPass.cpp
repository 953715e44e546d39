/*
 * Sets the uniforms that every composed pass program reads, on whichever program is bound.
 */
#include "fx/ComposedPass.h"

namespace fx {

void setSharedUniforms(ffglex::Shader& program, const TemporalFrame& frame, const PassSize& resolution)
{
    // The host's uniforms go first, so a uniform of the same name set below takes the framework's
    // value.
    if (frame.hostUniforms)
        frame.hostUniforms(program);
    program.setVec2("resolution", static_cast<float>(resolution.width), static_cast<float>(resolution.height));
    program.setVec2("maxUV", frame.maxU, frame.maxV);
    program.setVec2("fieldTexel", frame.fieldTexelX, frame.fieldTexelY);
    program.setFloat("beatClock", frame.beatClock);
    program.setInt("inputTexture", kUnitInput);
    program.setInt("maskField", kUnitMaskField);
    // The motion sampler is set only when the frame has a motion field.
    if (frame.motionField)
        program.setInt("motionField", kUnitMotionField);
    program.setInt("physField", kUnitPhysField);
}

}  // namespace fx
