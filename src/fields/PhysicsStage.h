#pragma once
// The physics field: body velocity from optical flow of the mask field, spread over the body, and
// a damped spring per texel driven by the body's acceleration; plus the stage's frame interval and
// the inertia low-pass for large outputs.
//
// Each frame costs two field-resolution draws. The flow-term draw writes, once per texel, the
// central differences and temporal change of the flow signal and the values the neighbour spread
// reads into two float fields; the physics draw then writes the physics velocity and the physics
// field together through two outputs. Because the terms are linear in the field's texels, one
// bilinear read of them per position gives what five reads of the signal (or two reads of two
// half-float fields) would. The term fields and the inertia field are filled every frame before
// they are read, so they come from the per-context pool; the two pairs are the stage's memory.
#include "fields/DualTargetFramebuffer.h"
#include "fields/FieldRules.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

namespace fields {

class PhysicsStage {
public:
    bool buildPhysicsPrograms();  // flow terms and physics
    bool buildInertiaProgram();

    // Recreates the physics and physics velocity pairs (cleared), takes the term fields and, with
    // generic inertia, the inertia target from the pool; restarts the warm-up and the clock.
    bool createTargets(const FieldSize& size, bool withInertia);

    // Advances the clock, runs the physics step and, with inertiaPre, the inertia low-pass.
    // Returns this frame's interval.
    float run(GLuint maskField, const FrameInputs& in, bool inertiaPre, const ffglex::ScreenQuad& quad);

    GLuint field() const { return phys_.current().texture(); }
    GLuint velocityField() const { return physV_.current().texture(); }
    GLuint inertiaField() const { return inertia_.exists() ? inertia_.target().texture() : 0; }

    void release();

    // Texels the term fields extend beyond the field on every side: the 5x5 window reaches three
    // texels out, and bilinear reads there touch one more.
    static constexpr int kFlowPad = 4;
    // The pool's key of a term field for this field size (Studio 3D's slopes share lane A).
    static ffglex::PoolKey termsKey(const FieldSize& size, int pad, ffglex::PoolLane lane);

private:
    bool createOutputs();
    void flowTermPass(GLuint maskField, float dt, const ffglex::ScreenQuad& quad);
    void physicsPass(GLuint maskField, float dt, float inertia, const ffglex::ScreenQuad& quad);
    void inertiaPass(const FrameInputs& in, const ffglex::ScreenQuad& quad);
    void setFieldGeometry(ffglex::Shader& program) const;

    ffglex::Shader flowProgram_;
    ffglex::Shader physicsProgram_;
    ffglex::Shader inertiaProgram_;
    TargetPair phys_;   // body velocity, spring displacement
    TargetPair physV_;  // spring velocity, the frame's soft mask and luma; flips with phys_
    ffglex::ScratchTarget flowTerms_;      // gx, gy, t
    ffglex::ScratchTarget neighbourTerms_; // previous body velocity, soft mask
    DualTargetFramebuffer termOutputs_;
    DualTargetFramebuffer outputs_[2];  // slot s: physV_ slot s at output 0, phys_ slot s at output 1
    ffglex::ScratchTarget inertia_;  // shares mask work A's target: the mask stage is done with it
    WarmUp warm_;
    FrameInterval clock_;
};

}  // namespace fields
