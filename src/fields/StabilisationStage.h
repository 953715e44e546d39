#pragma once
// The stabilisation stage: while edge smoothing (Scope "Person") or motion is on, a full-resolution
// copy of the input whose alpha edge is smoothed over time replaces the host's input for the rest
// of the frame; the same pass marks the pixels that changed since the previous copy, from which,
// with motion on, the motion history follows.
#include "fields/DualTargetFramebuffer.h"
#include "fields/FieldRules.h"
#include "fields/MotionHistory.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class StabilisationStage {
public:
    // Builds the stage's program and, for effects that can switch motion on, asks for the history's.
    bool buildProgram(const StageConfig& config);
    // One pixel drawn with each program built, `standIn` (a texture in the state of the stage's
    // inputs) on their units, for renderers that finish a program at its first draw.
    void warmUp(GLuint standIn, const ffglex::ScreenQuad& quad);

    // Returns the effective input: the stabilised copy written this frame, or the host's texture
    // when the stage is off or its targets can't be made.
    GLuint run(const FrameInputs& in, const StageConfig& config, float amin, float decay, const ffglex::ScreenQuad& quad);

    const MotionHistory& history() const { return history_; }

    // Frees everything and forgets the last frame's switches.
    void release();

private:
    void noteSwitches(bool motionOn);
    bool ensureTargets(const FieldSize& size);
    void releaseTargets();
    bool prepareHistory(const FieldSize& size);
    void stabilisationPass(const FFGLTextureStruct& input, float maxU, float maxV, float amin, float motionSens,
                           const ffglex::ScreenQuad& quad);

    ffglex::Shader& programFor(GLuint inputWidth, GLuint inputHeight);

    ffglex::Shader program_;          // reads the input filtered, at any size
    ffglex::Shader sameSizeProgram_;  // for a target of the input's storage size: one fetch
    TargetPair pair_;
    ffglex::RenderTarget changes_;               // this frame's change marks (r)
    DualTargetFramebuffer outputs_[2];           // pair slot n and the change marks
    FieldSize size_;
    WarmUp warm_;
    bool activeLastFrame_ = false;
    bool historyLastFrame_ = false;
    MotionHistory history_;
};

}  // namespace fields
