#pragma once
// The analysis stage: low-resolution fields derived from the input every frame (mask with two
// blurs and luma, motion with its trail, physics with body velocity and spring displacement, the
// inertia low-pass, the slopes Studio 3D lights) and the full-resolution stabilised input
// and motion history. One object per
// instance; every GL object is made in the render path or at GL initialise and freed by release().
#include "ffgl/FFGLTypes.h"
#include "fields/FieldTypes.h"
#include "fields/MaskStage.h"
#include "fields/MotionFieldStage.h"
#include "fields/PhysicsStage.h"
#include "fields/StabilisationStage.h"
#include "fields/SurfaceStage.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class AnalysisFields {
public:
    AnalysisFields() = default;
    AnalysisFields(const AnalysisFields&) = delete;
    AnalysisFields& operator=(const AnalysisFields&) = delete;

    // Builds the programs built at GL initialise, in the framework's order; false on the first
    // failure. The two groups let the temporal programs be built in between.
    bool buildLeadingPrograms(const StageConfig& config);   // mask, blur, motion
    bool buildTrailingPrograms(const StageConfig& config);  // physics, stabilisation, smoothing, inertia, surface

    // The full-resolution programs (stabilisation, motion history) drawn once into a pixel with
    // `standIn` as every input: they first run in frames that switch edge smoothing or motion on,
    // and some renderers finish a program at its first draw. At GL initialise.
    void warmUpFullResolution(GLuint standIn, const ffglex::ScreenQuad& quad);

    // Allocates (or recreates on a size change) every field-resolution target; a partly created
    // set counts as incomplete and is retried next frame. False fails the frame.
    bool ensureTargets(const FieldSize& size, const StageConfig& config);

    // Runs stabilisation (+ motion history), mask, blurs, smoothing, motion, frame interval,
    // physics, (when asked) the inertia low-pass, and (while Studio 3D shows) the slope texture. Leaves the host viewport to the caller.
    // quad: the instance's full-screen quad.
    void run(const FrameInputs& in, const StageConfig& config, bool inertiaPre, const ffglex::ScreenQuad& quad);

    // What the main pass binds, valid after run().
    GLuint effectiveInput() const { return effectiveInput_; }
    GLuint maskField() const;
    GLuint motionField() const;    // 0 when the motion field is not enabled
    GLuint physField() const;
    GLuint inertiaField() const;   // 0 when there is no inertia target
    GLuint revealField() const;    // current motion-history target, or 0 when none exists
    // The slope texture of Studio 3D (fields/SurfaceStage.h), grown by SurfaceStage::kPad texels;
    // 0 without the Studio 3D finish, and written only in frames that show it.
    GLuint slopeField() const { return surface_.slopeField(); }
    FieldSize size() const { return size_; }
    float fieldTexelX() const { return size_.width ? 1.0f / size_.width : 0.0f; }
    float fieldTexelY() const { return size_.height ? 1.0f / size_.height : 0.0f; }
    float frameInterval() const { return dt_; }
    // The physics velocity written this frame (spring velocity, soft mask, luma), which the next
    // frame's physics step reads; the debris block and tests look at it.
    GLuint physVelocityField() const;

    // Frees every target and program and resets the stage's state (GL context current).
    void release();

private:
    FieldSize size_;
    GLuint effectiveInput_ = 0;
    float dt_ = 1.0f / 60.0f;
    bool complete_ = false;  // every target of the last ensureTargets exists
    StabilisationStage stabilisation_;
    MaskStage mask_;
    MotionFieldStage motion_;
    PhysicsStage physics_;
    SurfaceStage surface_;
};

}  // namespace fields
