#pragma once
// The mask field: the mask pass, one horizontal and one vertical blur pass (both blur widths at
// once) and the temporal mask smoothing, at field resolution.
#include "fields/FieldRules.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class MaskStage {
public:
    bool buildMaskPrograms();  // mask and blur
    bool buildSmoothingProgram();

    // Recreates both work targets and the smoothed pair at this size and restarts the warm-up.
    bool createTargets(const FieldSize& size);
    bool targetsExist() const { return workA_.exists() && workB_.exists() && smoothed_.exists(); }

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
    ffglex::RenderTarget workA_;  // mask pass output, then both blurs
    ffglex::RenderTarget workB_;  // horizontal blurs
    TargetPair smoothed_;         // the current one is the published mask field
    WarmUp warm_;
};

}  // namespace fields
