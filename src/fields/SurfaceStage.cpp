/*
 * Fills the pooled slope field from the mask field in one draw; createTargets must acquire the
 * padded target first.
 */
#include "fields/SurfaceStage.h"

#include "fields/FieldPass.h"
#include "fields/PhysicsStage.h"
#include "glsl/Embedded.h"

namespace fields {

bool SurfaceStage::buildProgram() { return program_.build(glsl::common_vs, glsl::field_surface); }

bool SurfaceStage::createTargets(const FieldSize& fieldSize)
{
    // A 640x360 field with kPad 4 gives a 648x368 key.
    return slopes_.acquire(PhysicsStage::termsKey(fieldSize, kPad, ffglex::PoolLane::TermsA));
}

void SurfaceStage::run(GLuint maskField, const ffglex::ScreenQuad& quad)
{
    // Without its target or program, run draws nothing.
    if (!slopes_.exists() || !program_.isCompiled())
        return;
    FieldPass pass(slopes_.target(), program_, {maskField});
    program_.setInt("fieldTex", 0);
    program_.setInt("pad", kPad);
    quad.draw();
}

void SurfaceStage::release()
{
    program_.release();
    slopes_.release();
}

}  // namespace fields
