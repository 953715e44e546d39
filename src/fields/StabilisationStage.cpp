#include "fields/StabilisationStage.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

namespace fields {

bool StabilisationStage::buildProgram(const StageConfig& config)
{
    if (config.motionControls)
        history_.requestProgram();
    return program_.build(glsl::common_vs, glsl::field_stabilise);
}

void StabilisationStage::warmUp(GLuint standIn, const ffglex::ScreenQuad& quad)
{
    ffglex::RenderTarget pixel[2];
    DualTargetFramebuffer outputs;
    if (program_.isCompiled() && pixel[0].create(1, 1, GL_RGBA8) && pixel[1].create(1, 1, GL_RGBA8) &&
        outputs.create(pixel[0], pixel[1])) {
        FieldPass pass(outputs.framebuffer(), 1, 1, program_, {standIn, standIn});
        program_.setInt("inputTexture", 0);
        program_.setInt("prevTex", 1);
        quad.draw();
    }
    outputs.release();
    pixel[0].release();
    pixel[1].release();
    history_.warmUp(standIn, quad);
}

GLuint StabilisationStage::run(const FrameInputs& in, const StageConfig& config, float amin, float decay,
                               const ffglex::ScreenQuad& quad)
{
    const bool motionOn = motionSwitchOn(config, in);
    if (!edgeStabilisationOn(in) && !motionOn) {
        activeLastFrame_ = false;
        historyLastFrame_ = false;
        return in.input->Handle;
    }
    noteSwitches(motionOn);

    const FieldSize size = stabilisationSizeFor(*in.input, in.renderScale, in.scaledWidth, in.scaledHeight);
    if (!ensureTargets(size))
        return in.input->Handle;
    const bool historyReady = motionOn && prepareHistory(size);

    stabilisationPass(in.input->Handle, in.maxU, in.maxV, amin, in.motionSens, quad);
    if (historyReady)
        history_.run(changes_.texture(), in.maxU, in.maxV, warm_.done(), decay, quad);
    return pair_.current().texture();
}

// Switching the stage on, or motion on while it runs, restarts the warm-ups.
void StabilisationStage::noteSwitches(bool motionOn)
{
    if (!activeLastFrame_) {
        warm_.restart();
        history_.restartWarmUp();
    }
    if (motionOn && !historyLastFrame_)
        history_.restartWarmUp();
    activeLastFrame_ = true;
    historyLastFrame_ = motionOn;
}

// A new size (or a pair that is missing, e.g. after a failed creation) recreates the pair and
// drops the history, which has the same size.
bool StabilisationStage::ensureTargets(const FieldSize& size)
{
    if (size == size_ && pair_.exists() && outputs_[0].exists() && outputs_[1].exists())
        return true;
    history_.releaseTargets();
    releaseTargets();
    size_ = size;
    warm_.restart();
    history_.restartWarmUp();
    if (pair_.create(size.width, size.height, GL_RGBA8, true) && changes_.create(size.width, size.height, GL_RGBA8) &&
        outputs_[0].create(pair_.at(0), changes_) && outputs_[1].create(pair_.at(1), changes_))
        return true;
    releaseTargets();
    return false;
}

void StabilisationStage::releaseTargets()
{
    for (DualTargetFramebuffer& outputs : outputs_)
        outputs.release();
    changes_.release();
    pair_.release();
}

bool StabilisationStage::prepareHistory(const FieldSize& size)
{
    return history_.programReady() && history_.ensureTargets(size);
}

void StabilisationStage::stabilisationPass(GLuint input, float maxU, float maxV, float amin, float motionSens,
                                           const ffglex::ScreenQuad& quad)
{
    {
        const DualTargetFramebuffer& outputs = outputs_[1 - pair_.index()];
        FieldPass pass(outputs.framebuffer(), outputs.width(), outputs.height(), program_,
                       {input, pair_.current().texture()});
        program_.setInt("inputTexture", 0);
        program_.setInt("prevTex", 1);
        program_.setVec2("maxUV", maxU, maxV);
        program_.setFloat("amin", amin);
        program_.setFloat("warm", warm_.flag());
        program_.setFloat("thr", historyThreshold(motionSens));
        quad.draw();
    }
    pair_.flip();
    warm_.step();
}

void StabilisationStage::release()
{
    program_.release();
    releaseTargets();
    size_ = {};
    activeLastFrame_ = false;
    historyLastFrame_ = false;
    history_.release();
}

}  // namespace fields
