#pragma once
// The stabilisation stage: while edge smoothing (Scope "Person") or motion is on, a full-resolution
// copy of the input whose alpha edge is smoothed over time replaces the host's input for the rest
// of the frame; the same pass marks the pixels that changed since the previous copy, from which,
// with motion on, the motion history follows.
//
// Memory: the copy is the stage's memory from frame to frame. Each fragment of the pass reads only
// the previous copy's texel it writes, so where the context defines such reads (GL 4.5, texture
// barrier extensions) one target is written in place; elsewhere a ping-pong pair. The change
// marks live for one frame (the pass writes them, the history counts them): one R8 target from
// the per-context pool.
#include "fields/DualTargetFramebuffer.h"
#include "fields/FieldRules.h"
#include "fields/MotionHistory.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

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
    bool createOutputs();
    bool outputsExist() const;
    void releaseTargets();
    bool prepareHistory(const FieldSize& size);
    void stabilisationPass(const FFGLTextureStruct& input, float maxU, float maxV, float amin, float motionSens,
                           const ffglex::ScreenQuad& quad);

    ffglex::Shader& programFor(GLuint inputWidth, GLuint inputHeight);

    ffglex::Shader program_;          // reads the input filtered, at any size
    ffglex::Shader sameSizeProgram_;  // for a target of the input's storage size: one fetch
    TargetPair copies_;                 // the stabilised copy: one target in place, or a pair
    ffglex::ScratchTarget changes_;     // this frame's change marks (R8, pooled)
    DualTargetFramebuffer outputs_[2];  // copy slot n and the change marks
    FieldSize size_;
    WarmUp warm_;
    bool activeLastFrame_ = false;
    bool historyLastFrame_ = false;
    MotionHistory history_;
};

}  // namespace fields
