/*
 * Owns the five field stages and drives them in a fixed order each frame. Stabilisation comes
 * first and yields the effective input, which the mask and motion passes read. Physics then reads
 * the mask field and returns the frame interval that the next frame's fades use, and the surface
 * pass reads the mask field last. Programs are built in two groups at GL initialise, ensureTargets
 * makes the targets before run, and release returns everything to its empty state.
 */
#include "fields/AnalysisFields.h"

#include "diag/PassTiming.h"

namespace fields {

bool AnalysisFields::buildLeadingPrograms(const StageConfig& config)
{
    // Short-circuit evaluation stops at the first failed build; the motion program is built only
    // when the effect has the motion field.
    return mask_.buildMaskPrograms() && (!config.motionField || motion_.buildProgram());
}

bool AnalysisFields::buildTrailingPrograms(const StageConfig& config)
{
    return physics_.buildPhysicsPrograms() && stabilisation_.buildProgram(config) && mask_.buildSmoothingProgram() &&
           (!config.genericInertia || physics_.buildInertiaProgram()) && (!config.make3D || surface_.buildProgram());
}

bool AnalysisFields::ensureTargets(const FieldSize& size, const StageConfig& config)
{
    if (complete_ && size == size_ && mask_.targetsExist())
        return true;
    // The stored size only changes once everything exists, so a failure anywhere is retried
    // in full next frame.
    complete_ = false;
    // Clearing the size first makes the fast path miss next frame if any creation below fails.
    size_ = {};
    if (!mask_.createTargets(size))
        return false;
    if (config.motionField && !motion_.createTargets(size))
        return false;
    if (!physics_.createTargets(size, config.genericInertia) || (config.make3D && !surface_.createTargets(size)))
        return false;
    size_ = size;
    complete_ = true;
    return true;
}

void AnalysisFields::run(const FrameInputs& in, const StageConfig& config, bool inertiaPre,
                         const ffglex::ScreenQuad& quad)
{
    diag::beginGroup(diag::Group::Stab);
    if (!complete_ || !in.input)
        return;
    // Both fades use the interval the clock measured in the previous frame.
    const float amin = edgeBlendMinimum(in.edgeSmooth, dt_);
    // For example, Motion_Decay 0.92 at dt 1/30 gives 0.92^2, about 0.846, per frame.
    const float decay = motionDecayFactor(in.motionDecay, dt_);
    effectiveInput_ = stabilisation_.run(in, config, amin, decay, quad);
    diag::beginGroup(diag::Group::Fields);
    mask_.run(effectiveInput_, in, amin, quad);
    if (config.motionField)
        motion_.run(effectiveInput_, in, decay, quad);
    dt_ = physics_.run(mask_.field(), in, inertiaPre, quad);
    if (config.make3D && studio3DOn(in))
        surface_.run(mask_.field(), quad);
}

void AnalysisFields::warmUpFullResolution(GLuint standIn, const ffglex::ScreenQuad& quad)
{
    stabilisation_.warmUp(standIn, quad);
}

GLuint AnalysisFields::maskField() const { return mask_.field(); }
GLuint AnalysisFields::motionField() const { return motion_.field(); }
GLuint AnalysisFields::physField() const { return physics_.field(); }
GLuint AnalysisFields::physVelocityField() const { return physics_.velocityField(); }
GLuint AnalysisFields::inertiaField() const { return physics_.inertiaField(); }
GLuint AnalysisFields::revealField() const { return stabilisation_.history().texture(); }

void AnalysisFields::release()
{
    stabilisation_.release();
    mask_.release();
    motion_.release();
    physics_.release();
    surface_.release();
    size_ = {};
    complete_ = false;
    // Zeroing the handle keeps effectiveInput() from returning a handle of the released stages.
    effectiveInput_ = 0;
}

}  // namespace fields
