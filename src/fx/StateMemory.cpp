/*
 * Runs the effect's state program over a ping-pong pair of RGBA16F targets each frame and exposes
 * the last written target to the main pass. build stores the settings and compiles. run sizes the
 * pair from the host viewport and the settings' scale, advances the StateClock, clears the pair on
 * a reset and draws settings.iterations passes. It flips after each pass so the next one reads its
 * result. bindForMainPass binds the current target with the same texel size and time step the
 * passes saw.
 */
#include "fx/StateMemory.h"

#include "fields/FieldPass.h"
#include "fx/ComposedPass.h"
#include "glsl/Embedded.h"

namespace fx {

bool StateMemory::build(const std::string& fragmentText, const StateSettings& settings)
{
    settings_ = settings;
    return program_.build(glsl::effect_vs, fragmentText);
}

// True when the pair was made anew (its contents are then undefined until the reset clears them).
bool StateMemory::ensurePair(const PassSize& size)
{
    // A failed create leaves size_ empty and returns false, so run skips drawing and tries
    // creating again on the next frame.
    if (size == size_ && pair_.at(0).exists())
        return false;
    pair_.release();
    size_ = pair_.create(size.width, size.height, GL_RGBA16F, false) ? size : PassSize{};
    return ready();
}

void StateMemory::run(const TemporalFrame& frame, const PrePass* pre, const ffglex::ScreenQuad& quad)
{
    if (!program_.isCompiled())
        return;
    const bool reallocated = ensurePair(memoryTargetSize(frame.viewport[2], frame.viewport[3], settings_.scale));
    // The clock runs even without a pair, so a pair made later starts from a reset.
    const StateClock::Step step = clock_.update(frame.hostTime, reallocated);
    if (!ready()) {
        frame.restoreViewport();
        return;
    }
    if (step.reset) {
        // Clearing gives a freshly made pair defined contents before the first pass reads it.
        pair_.clear();
    }
    // The pre-pass texture is offered only when it exists; with preTexture 0 no pre-pass uniforms
    // are set either.
    const GLuint preTexture = pre ? pre->texture() : 0;
    // Example: with 3 iterations, pass 0 reads the previous frame's result and pass 2 writes what
    // the main pass and the next frame read; with 0, nothing draws and the previous state stays
    // current.
    for (int i = 0; i < settings_.iterations; ++i) {
        {
            // The inner scope ends the pass before the flip swaps which target is current.
            fields::FieldPass pass(pair_.next(), program_,
                                   {frame.input, frame.maskField, 0, frame.motionField, preTexture, frame.physField, 0,
                                    0, pair_.current().texture()});
            setUniforms(frame, preTexture ? pre : nullptr, i);
            quad.draw();
        }
        pair_.flip();
    }
    frame.restoreViewport();
}

void StateMemory::setUniforms(const TemporalFrame& frame, const PrePass* pre, int iteration)
{
    program_.setInt("stateIter", iteration);
    setSharedUniforms(program_, frame, {frame.viewport[2], frame.viewport[3]});
    program_.setInt("stateTex", kUnitStateTex);
    program_.setVec2("stateTexel", 1.0f / size_.width, 1.0f / size_.height);
    program_.setFloat("stateDt", clock_.dt());
    if (pre)
        pre->setSamplerUniforms(program_);
}

void StateMemory::bindForMainPass(ffglex::Shader& main) const
{
    if (!ready())
        return;
    glActiveTexture(GL_TEXTURE0 + kUnitStateTex);
    glBindTexture(GL_TEXTURE_2D, pair_.current().texture());
    main.setInt("stateTex", kUnitStateTex);
    main.setVec2("stateTexel", 1.0f / size_.width, 1.0f / size_.height);
    main.setFloat("stateDt", clock_.dt());
    glActiveTexture(GL_TEXTURE1);
}

void StateMemory::unbindMainPass()
{
    glActiveTexture(GL_TEXTURE0 + kUnitStateTex);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
}

void StateMemory::release()
{
    program_.release();
    pair_.release();
    size_ = {};
    clock_.restart();
}

}  // namespace fx
