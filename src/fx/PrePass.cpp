/*
 * Owns the pre-pass program and its single render target. build stores the settings and compiles
 * the program. run recreates the target when the scaled size changes and draws into it each frame.
 * bindForMainPass and setSamplerUniforms then expose the result to other programs on unit
 * kUnitPreTex.
 */
#include "fx/PrePass.h"

#include "fields/FieldPass.h"
#include "fx/ComposedPass.h"
#include "glsl/Embedded.h"

namespace fx {

bool PrePass::build(const std::string& fragmentText, const PreSettings& settings)
{
    settings_ = settings;
    return program_.build(glsl::effect_vs, fragmentText);
}

void PrePass::run(const TemporalFrame& frame, const ffglex::ScreenQuad& quad)
{
    if (!program_.isCompiled())
        return;
    const PassSize size = preTargetSize(frame.scaled, settings_);
    if (size != size_ || !target_.exists()) {
        target_.release();
        // A fixed width asks for RGBA32F; otherwise half floats are used.
        const GLenum format = settings_.fixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F;
        // A failed create leaves size_ empty, so ready() is false and nothing draws or binds; the
        // next frame sees a different size and tries again.
        size_ = target_.create(size.width, size.height, format) ? size : PassSize{};
    }
    if (ready()) {
        // Every texel is drawn, so the target is never cleared.
        fields::FieldPass pass(target_, program_, {frame.input, frame.maskField, 0, frame.motionField, 0, frame.physField});
        setSharedUniforms(program_, frame, {frame.scaled.width, frame.scaled.height});
        program_.setVec2("preTexel", 1.0f / size_.width, 1.0f / size_.height);
        quad.draw();
    }
    // The viewport is restored even when nothing was drawn, so every caller gets the host's
    // viewport back.
    frame.restoreViewport();
}

void PrePass::setSamplerUniforms(ffglex::Shader& program) const
{
    program.setInt("preTex", kUnitPreTex);
    program.setVec2("preTexel", 1.0f / size_.width, 1.0f / size_.height);
}

void PrePass::bindForMainPass(ffglex::Shader& main) const
{
    if (!ready())
        return;
    glActiveTexture(GL_TEXTURE0 + kUnitPreTex);
    glBindTexture(GL_TEXTURE_2D, target_.texture());
    setSamplerUniforms(main);
    // Unit 1 is left selected for the main pass.
    glActiveTexture(GL_TEXTURE1);
}

void PrePass::unbindMainPass()
{
    glActiveTexture(GL_TEXTURE0 + kUnitPreTex);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
}

void PrePass::release()
{
    program_.release();
    target_.release();
    size_ = {};
}

}  // namespace fx
