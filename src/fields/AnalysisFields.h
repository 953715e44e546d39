#pragma once
// The analysis stage: low-resolution fields derived from the input every frame (mask with two
// blurs and luma, motion with its trail, physics with body velocity and spring displacement, the
// inertia low-pass) and the full-resolution stabilised input and motion history. One object per
// instance; every GL object is made in the render path or at GL initialise and freed by release().
#include "ffgl/FFGLTypes.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

// 480 wide, height round(480 * max(1,H) / max(1,W)) (halves away from zero), at least 16.
struct FieldSize {
    int width = 0;
    int height = 0;
};
FieldSize fieldSizeFor(unsigned viewportWidth, unsigned viewportHeight);

// Which parts of the stage an effect has (fixed at construction).
struct StageConfig {
    bool motionField = false;     // the framework's motion group is present (motion-analysis flag)
    bool motionControls = false;  // the framework's motion parameters exist (reveal / history)
    bool genericInertia = true;
};

// Everything the stage reads in one frame.
struct FrameInputs {
    const FFGLTextureStruct* input = nullptr;  // the host's input texture record
    float maxU = 1.0f, maxV = 1.0f;
    double hostTime = 0.0;
    // Host viewport saved at the frame's start (x, y, w, h) and the scaled render size.
    int viewport[4] = {0, 0, 0, 0};
    float renderScale = 1.0f;
    int scaledWidth = 0, scaledHeight = 0;
    // Parameter values (looked up by name by the framework; fallbacks applied).
    float maskSource = 0.0f;   // Mask_Source
    float scope = 1.0f;        // Scope
    float lumaKey = 0.12f;     // Luma_Key
    float edgeSmooth = 0.8f;   // Edge_Smooth
    float motionMode = 0.0f;   // Motion_Mode
    float motion = 1.0f;       // Motion
    float motionSens = 0.6f;   // Motion_Sens
    float motionDecay = 0.92f; // Motion_Decay
    float inertia = 1.0f;      // Inertia
};

class AnalysisFields {
public:
    AnalysisFields() = default;
    AnalysisFields(const AnalysisFields&) = delete;
    AnalysisFields& operator=(const AnalysisFields&) = delete;

    // Builds the programs built at GL initialise, in the framework's order; false on the first
    // failure. The two groups let the temporal programs be built in between.
    bool buildLeadingPrograms(const StageConfig& config);   // mask, blur, motion
    bool buildTrailingPrograms(const StageConfig& config);  // physics, stabilisation, smoothing, inertia

    // Allocates (or recreates on a size change) every field-resolution target; a partly created
    // set counts as incomplete and is retried next frame. False fails the frame.
    bool ensureTargets(const FieldSize& size, const StageConfig& config);

    // Runs stabilisation (+ motion history), mask, blurs, smoothing, motion, frame interval,
    // physics and (when asked) the inertia low-pass. Leaves the host viewport to the caller.
    // quad: the instance's full-screen quad.
    void run(const FrameInputs& in, const StageConfig& config, bool inertiaPre, const ffglex::ScreenQuad& quad);

    // What the main pass binds, valid after run().
    GLuint effectiveInput() const { return effectiveInput_; }
    GLuint maskField() const;
    GLuint motionField() const;    // 0 when the motion field is not enabled
    GLuint physField() const;
    GLuint inertiaField() const;   // 0 when there is no inertia target
    GLuint revealField() const;    // current motion-history target, or 0 when none exists
    FieldSize size() const { return size_; }
    float fieldTexelX() const { return size_.width ? 1.0f / size_.width : 0.0f; }
    float fieldTexelY() const { return size_.height ? 1.0f / size_.height : 0.0f; }
    float frameInterval() const { return dt_; }

    // Frees every target and program and resets the stage's state (GL context current).
    void release();

private:
    FieldSize size_;
    GLuint effectiveInput_ = 0;
    float dt_ = 1.0f / 60.0f;
    // (private implementation state: owned by the implementation, memory only in the destructor)
};

}  // namespace fields
