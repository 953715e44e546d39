#pragma once
// The mask field: the mask pass, one horizontal and one vertical blur pass (both blur widths at
// once) and the temporal mask smoothing, at field resolution. The two work targets hold nothing
// from one frame to the next and come from the per-context pool; the smoothed pair is the
// stage's memory.
#include "fields/FieldRules.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

namespace fields {

class MaskStage {
public:
    bool buildMaskPrograms();  // mask and blur
    bool buildSmoothingProgram();

    // Takes both work targets from the pool and recreates the smoothed pair at this size, and
    // restarts the warm-up.
    bool createTargets(const FieldSize& size);
    bool targetsExist() const { return workA_.exists() && workB_.exists() && smoothed_.exists(); }

    // The pool's key of a field-size work target in this lane (the inertia field shares lane A).
    static ffglex::PoolKey workKey(const FieldSize& size, ffglex::PoolLane lane);

    void run(GLuint effectiveInput, const FrameInputs& in, float amin, const ffglex::ScreenQuad& quad);
    GLuint field() const { return smoothed_.current().texture(); }

    void release();

private:
    void maskPass(GLuint effectiveInput, const FrameInputs& in, const ffglex::ScreenQuad& quad);
    void blurPass(const ffglex::RenderTarget& source, const ffglex::RenderTarget& target, float dirX, float dirY,
                  float passIndex, const ffglex::ScreenQuad& quad);
    void smoothingPass(float amin, const ffglex::ScreenQuad& quad);

    ffglex::Shader maskProgram_;
    ffglex::Shader blurProgram_;
    ffglex::Shader smoothingProgram_;
    ffglex::ScratchTarget workA_;  // mask pass output, then both blurs
    ffglex::ScratchTarget workB_;  // horizontal blurs
    TargetPair smoothed_;         // the current one is the published mask field
    WarmUp warm_;
};

}  // namespace fields
