/*
 * Runs the per-frame physics step on the GPU. run() advances the clock, then draws the flow terms
 * into the two pooled term fields. It then draws the physics pass, which reads those terms with
 * the current phys_ and physV_ slots and writes the other slot of both pairs through one
 * two-output framebuffer before both pairs flip. The optional inertia pass then reads the physics
 * field just written. createTargets must succeed before run is called.
 */
#include "fields/PhysicsStage.h"

#include <algorithm>

#include "fields/FieldPass.h"
#include "fields/MaskStage.h"
#include "glsl/Embedded.h"

namespace fields {

bool PhysicsStage::buildPhysicsPrograms()
{
    // The && short-circuits: when the flow program fails, the physics program is not built, and
    // the result is false either way.
    return flowProgram_.build(glsl::common_vs, glsl::field_flow_prep) &&
           physicsProgram_.build(glsl::common_vs, glsl::field_physics);
}

bool PhysicsStage::buildInertiaProgram() { return inertiaProgram_.build(glsl::common_vs, glsl::field_inertia); }

ffglex::PoolKey PhysicsStage::termsKey(const FieldSize& size, int pad, ffglex::PoolLane lane)
{
    // For example, a 640x360 field with a pad of 4 gives a 648x368 RGBA32F key; the lane keeps two
    // term fields of equal size apart in the pool.
    return {static_cast<unsigned>(size.width + 2 * pad), static_cast<unsigned>(size.height + 2 * pad), GL_RGBA32F, lane};
}

bool PhysicsStage::createTargets(const FieldSize& size, bool withInertia)
{
    if (!phys_.create(size.width, size.height, GL_RGBA16F, true) ||
        !physV_.create(size.width, size.height, GL_RGBA16F, true))
        return false;
    // The inertia target is keyed like the mask stage's work target in lane FieldA. Without
    // withInertia none is taken, and inertiaField() then returns 0.
    if (withInertia && !inertia_.acquire(MaskStage::workKey(size, ffglex::PoolLane::FieldA)))
        return false;
    // createOutputs comes last because it attaches the textures of these pooled targets and of
    // both pairs.
    if (!flowTerms_.acquire(termsKey(size, kFlowPad, ffglex::PoolLane::TermsA)) ||
        !neighbourTerms_.acquire(termsKey(size, kFlowPad, ffglex::PoolLane::TermsB)) || !createOutputs())
        return false;
    // The warm-up and clock restart only once every target exists; an early return leaves them as
    // they were.
    warm_.restart();
    clock_.restart();
    return true;
}

bool PhysicsStage::createOutputs()
{
    if (!termOutputs_.create(flowTerms_.target(), neighbourTerms_.target()))
        return false;
    // Slot s pairs physV_ slot s with phys_ slot s, so one draw writes both pairs at the same
    // index.
    for (int slot = 0; slot < 2; ++slot)
        if (!outputs_[slot].create(physV_.at(slot), phys_.at(slot)))
            return false;
    return true;
}

float PhysicsStage::run(GLuint maskField, const FrameInputs& in, bool inertiaPre, const ffglex::ScreenQuad& quad)
{
    const float dt = clock_.update(in.hostTime);
    flowTermPass(maskField, dt, quad);
    physicsPass(maskField, dt, in.inertia, quad);
    // This runs after physicsPass, so after the flip it reads the physics field written this
    // frame.
    if (inertiaPre && in.inertia > 0.0f && inertia_.exists())
        inertiaPass(in, quad);
    return dt;
}

void PhysicsStage::setFieldGeometry(ffglex::Shader& program) const
{
    // Term fields are larger than the field, so their pad is passed in field texel units: for a
    // width of 640, texelX is 1/640 and flowPad is 4/640.
    const float texelX = 1.0f / phys_.current().width();
    const float texelY = 1.0f / phys_.current().height();
    program.setVec2("fieldTexel", texelX, texelY);
    program.setVec2("flowPad", kFlowPad * texelX, kFlowPad * texelY);
}

void PhysicsStage::flowTermPass(GLuint maskField, float dt, const ffglex::ScreenQuad& quad)
{
    FieldPass pass(termOutputs_.framebuffer(), termOutputs_.width(), termOutputs_.height(), flowProgram_,
                   {maskField, phys_.current().texture(), physV_.current().texture()});
    flowProgram_.setInt("fieldTex", 0);
    flowProgram_.setInt("physTex", 1);
    flowProgram_.setInt("physVTex", 2);
    setFieldGeometry(flowProgram_);
    flowProgram_.setFloat("dt", dt);
    quad.draw();
}

void PhysicsStage::physicsPass(GLuint maskField, float dt, float inertia, const ffglex::ScreenQuad& quad)
{
    // The pairs are not in place and always flip together, so 1 - index is the next slot of both.
    const DualTargetFramebuffer& outputs = outputs_[1 - phys_.index()];
    {
        // The pass sits in its own scope so that it ends before the pairs flip.
        FieldPass pass(outputs.framebuffer(), outputs.width(), outputs.height(), physicsProgram_,
                       {maskField, phys_.current().texture(), physV_.current().texture(),
                        flowTerms_.target().texture(), neighbourTerms_.target().texture()});
        physicsProgram_.setInt("fieldTex", 0);
        physicsProgram_.setInt("physTex", 1);
        physicsProgram_.setInt("physVTex", 2);
        physicsProgram_.setInt("flowTex", 3);
        physicsProgram_.setInt("nbrTex", 4);
        setFieldGeometry(physicsProgram_);
        physicsProgram_.setFloat("dt", dt);
        physicsProgram_.setFloat("warm", warm_.flag());
        physicsProgram_.setFloat("inertia", inertia);
        quad.draw();
    }
    // After the flip, current() names what was just written: field() and velocityField() publish
    // it, and the next frame reads it as history.
    phys_.flip();
    physV_.flip();
    warm_.step();
}

void PhysicsStage::inertiaPass(const FrameInputs& in, const ffglex::ScreenQuad& quad)
{
    FieldPass pass(inertia_.target(), inertiaProgram_, {phys_.current().texture()});
    inertiaProgram_.setInt("physTex", 0);
    // For a 1920x1080 viewport this is 1080/1920 = 0.5625; the max keeps a zero width from
    // dividing by zero.
    inertiaProgram_.setFloat("aspYX", static_cast<float>(in.viewport[3]) / std::max(1, in.viewport[2]));
    quad.draw();
}

void PhysicsStage::release()
{
    flowProgram_.release();
    physicsProgram_.release();
    inertiaProgram_.release();
    // Framebuffers are released before the targets whose textures they attach.
    termOutputs_.release();
    for (DualTargetFramebuffer& outputs : outputs_)
        outputs.release();
    phys_.release();
    physV_.release();
    flowTerms_.release();
    neighbourTerms_.release();
    inertia_.release();
}

}  // namespace fields
