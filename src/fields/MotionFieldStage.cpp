/*
 * Updates the motion field each frame in one pass. The pass reads the effective input and the
 * previous result, writes the other target of a pair, and then flips the pair; createTargets
 * recreates the pair and restarts its warm-up.
 */
#include "fields/MotionFieldStage.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

namespace fields {

bool MotionFieldStage::buildProgram() { return program_.build(glsl::common_vs, glsl::field_motion); }

bool MotionFieldStage::createTargets(const FieldSize& size)
{
    if (!pair_.create(size.width, size.height, GL_RGBA16F, true))
        return false;
    warm_.restart();
    return true;
}

void MotionFieldStage::run(GLuint effectiveInput, const FrameInputs& in, float decay, const ffglex::ScreenQuad& quad)
{
    // Without targets or a compiled program the pass is skipped, and the field keeps its last
    // frame.
    if (!pair_.exists() || !program_.isCompiled())
        return;
    const ffglex::RenderTarget& target = pair_.next();
    {
        FieldPass pass(target, program_, {effectiveInput, pair_.current().texture()});
        program_.setInt("inputTexture", 0);
        program_.setInt("prevTex", 1);
        program_.setVec2("maxUV", in.maxU, in.maxV);
        program_.setVec2("fieldTexel", 1.0f / target.width(), 1.0f / target.height());
        program_.setFloat("sens", in.motionSens);
        program_.setFloat("decay", decay);
        program_.setFloat("warm", warm_.flag());
        quad.draw();
    }
    pair_.flip();
    warm_.step();
}

void MotionFieldStage::release()
{
    program_.release();
    pair_.release();
}

}  // namespace fields
