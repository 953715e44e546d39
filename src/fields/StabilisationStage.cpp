/*
 * Produces the frame's effective input. When edge stabilisation or motion is on, run() sizes the
 * targets and draws one pass that reads the host input and the previous copy and writes the new
 * copy and the change marks. It then repeats the image's last texels into unused storage, flips,
 * and lets the motion history count the marks. noteSwitches and ensureTargets restart the warm-ups
 * when the stage or motion switches on, or when the size changes. The copies may be one in-place
 * target, so the output framebuffers and existence checks handle either one slot or two.
 */
#include "fields/StabilisationStage.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"
#include "gpu/ContextFeatures.h"
#include "gpu/ScopedBindings.h"
#include "gpu/ShaderText.h"

namespace fields {
namespace {

// Beyond the image's part of the target (the storage around an image smaller than it) every texel
// repeats the image's last column, then its last row, as a read clamped to the image would. Copied
// once the pass has written the image: the pass may be writing the texture it reads.
void repeatLastTexels(const ffglex::RenderTarget& target, int endX, int endY)
{
    const int w = target.width(), h = target.height();
    // There is nothing to repeat when the image fills the target.
    if (endX >= w && endY >= h)
        return;
    ffglex::ScopedFramebufferBinding bind(target.framebuffer());
    // The single column endX - 1 is stretched with nearest filtering over columns endX..w: with
    // endX 600 and w 640, column 599 fills 40 columns.
    if (endX < w)
        glBlitFramebuffer(endX - 1, 0, endX, endY, endX, 0, w, endY, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The last row is stretched across the full width after the columns are filled, so the corner
    // gets the last column's bottom texel.
    if (endY < h)
        glBlitFramebuffer(0, endY - 1, w, endY, 0, endY, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

bool StabilisationStage::buildProgram(const StageConfig& config)
{
    // Only effects with motion controls ask the history for its program.
    if (config.motionControls)
        history_.requestProgram();
    // The same-size variant is the same source with a define inserted after the version line; both
    // programs must build for this to return true.
    return program_.build(glsl::common_vs, glsl::field_stabilise) &&
           sameSizeProgram_.build(glsl::common_vs,
                                  ffglex::withLinesAfterVersion(glsl::field_stabilise, "#define FX_STABILISE_SAME_SIZE\n"));
}

void StabilisationStage::warmUp(GLuint standIn, const ffglex::ScreenQuad& quad)
{
    // The formats of a frame's targets: the copy and the marks.
    ffglex::RenderTarget pixel[2];
    DualTargetFramebuffer outputs;
    // The 1x1 targets match the copy's and the marks' formats. If any creation fails, the draws
    // are skipped, but everything is still released and the history is still warmed.
    if (pixel[0].create(1, 1, GL_RGBA8) && pixel[1].create(1, 1, GL_R8) && outputs.create(pixel[0], pixel[1])) {
        for (ffglex::Shader* program : {&program_, &sameSizeProgram_}) {
            if (!program->isCompiled())
                continue;
            FieldPass pass(outputs.framebuffer(), 1, 1, *program, {standIn, standIn});
            program->setInt("inputTexture", 0);
            program->setInt("prevTex", 1);
            // imageEnd of 1,1 makes the whole 1x1 target count as image.
            program->setVec2("imageEnd", 1.0f, 1.0f);
            quad.draw();
        }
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
        // Clearing both flags makes the next frame that switches on restart the warm-ups in
        // noteSwitches; the targets are kept.
        activeLastFrame_ = false;
        historyLastFrame_ = false;
        return in.input->Handle;
    }
    noteSwitches(motionOn);

    const FieldSize size = stabilisationSizeFor(*in.input, in.renderScale, in.scaledWidth, in.scaledHeight);
    // If targets can't be made, the host's texture goes through unchanged.
    if (!ensureTargets(size))
        return in.input->Handle;
    // The && short-circuits: with motion off, prepareHistory is not called.
    const bool historyReady = motionOn && prepareHistory(size);

    stabilisationPass(*in.input, in.maxU, in.maxV, amin, in.motionSens, quad);
    // The history runs after the pass because it counts the marks the pass has just written;
    // warm_.done() tells it whether the copy's warm-up is over.
    if (historyReady)
        history_.run(changes_.target().texture(), in.maxU, in.maxV, warm_.done(), decay, quad);
    // After the flip, current() is the copy written this frame.
    return copies_.current().texture();
}

// Switching the stage on, or motion on while it runs, restarts the warm-ups.
void StabilisationStage::noteSwitches(bool motionOn)
{
    if (!activeLastFrame_) {
        warm_.restart();
        history_.restartWarmUp();
    }
    // Motion switching on while the stage was already active restarts only the history's warm-up.
    if (motionOn && !historyLastFrame_)
        history_.restartWarmUp();
    activeLastFrame_ = true;
    historyLastFrame_ = motionOn;
}

// A new size (or a pair that is missing, e.g. after a failed creation) recreates the pair and
// drops the history, which has the same size.
bool StabilisationStage::ensureTargets(const FieldSize& size)
{
    // Fast path: the same size and every piece present, which covers one slot when in place and
    // two otherwise.
    if (size == size_ && copies_.exists() && outputsExist())
        return true;
    // The history has the stage's size, so it is dropped with the pair.
    history_.releaseTargets();
    releaseTargets();
    size_ = size;
    warm_.restart();
    history_.restartWarmUp();
    const ffglex::PoolKey marksKey{static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), GL_R8,
                                   ffglex::PoolLane::ChangeMarks};
    // The copies are cleared so the first frame reads zeros; the in-place choice comes from what
    // the context supports.
    if (copies_.create(size.width, size.height, GL_RGBA8, true, ffglex::fragmentsMayReadTheTexelTheyWrite()) &&
        changes_.acquire(marksKey) && createOutputs())
        return true;
    // Any failure frees the partial targets, so copies_.exists() is false and the next frame tries
    // again.
    releaseTargets();
    return false;
}

bool StabilisationStage::createOutputs()
{
    // In place, current and next are the one target at slot 0, so one framebuffer serves.
    for (int slot = 0; slot < (copies_.inPlace() ? 1 : 2); ++slot)
        if (!outputs_[slot].create(copies_.at(slot), changes_.target()))
            return false;
    return true;
}

bool StabilisationStage::outputsExist() const
{
    return outputs_[0].exists() && (copies_.inPlace() || outputs_[1].exists());
}

void StabilisationStage::releaseTargets()
{
    for (DualTargetFramebuffer& outputs : outputs_)
        outputs.release();
    changes_.release();
    copies_.release();
}

bool StabilisationStage::prepareHistory(const FieldSize& size)
{
    return history_.programReady() && history_.ensureTargets(size);
}

// The target has the input's storage size unless Render Scale made it smaller.
ffglex::Shader& StabilisationStage::programFor(GLuint inputWidth, GLuint inputHeight)
{
    // The comparison is with the input's storage size: with Render Scale at 0.5, a 1920x1088 input
    // gives a 960x544 target and the general program.
    const bool sameSize = static_cast<GLuint>(size_.width) == inputWidth && static_cast<GLuint>(size_.height) == inputHeight;
    // Falls back to the general program when the same-size variant did not compile.
    return sameSize && sameSizeProgram_.isCompiled() ? sameSizeProgram_ : program_;
}

void StabilisationStage::stabilisationPass(const FFGLTextureStruct& input, float maxU, float maxV, float amin,
                                           float motionSens, const ffglex::ScreenQuad& quad)
{
    // The image's extent in target texels, passed both to the shader and to repeatLastTexels.
    const int endX = imageTexels(size_.width, maxU), endY = imageTexels(size_.height, maxV);
    {
        ffglex::Shader& program = programFor(input.HardwareWidth, input.HardwareHeight);
        // In place, nextSlot equals the current slot, so the pass reads and writes the same
        // texture.
        const DualTargetFramebuffer& outputs = outputs_[copies_.nextSlot()];
        FieldPass pass(outputs.framebuffer(), outputs.width(), outputs.height(), program,
                       {input.Handle, copies_.current().texture()});
        program.setInt("inputTexture", 0);
        program.setInt("prevTex", 1);
        program.setVec2("maxUV", maxU, maxV);
        program.setVec2("imageEnd", static_cast<float>(endX), static_cast<float>(endY));
        program.setFloat("amin", amin);
        program.setFloat("warm", warm_.flag());
        program.setFloat("thr", historyThreshold(motionSens));
        quad.draw();
    }
    // The pass scope has closed; before the flip, next() is the copy just written.
    repeatLastTexels(copies_.next(), endX, endY);
    repeatLastTexels(changes_.target(), endX, endY);
    copies_.flip();
    warm_.step();
}

void StabilisationStage::release()
{
    program_.release();
    sameSizeProgram_.release();
    releaseTargets();
    // Resetting size_ makes the next ensureTargets recreate everything.
    size_ = {};
    activeLastFrame_ = false;
    historyLastFrame_ = false;
    history_.release();
}

}  // namespace fields
