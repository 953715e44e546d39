#pragma once
// The motion field at field resolution: this frame's raw luma change, its fading trail and the
// frame's luma as the next frame's reference.
#include "fields/FieldRules.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class MotionFieldStage {
public:
    bool buildProgram();
    // Recreates the pair at this size, cleared, and restarts the warm-up.
    bool createTargets(const FieldSize& size);
    void run(GLuint effectiveInput, const FrameInputs& in, float decay, const ffglex::ScreenQuad& quad);
    GLuint field() const { return pair_.current().exists() ? pair_.current().texture() : 0; }
    void release();

private:
    ffglex::Shader program_;
    TargetPair pair_;
    WarmUp warm_;
};

}  // namespace fields
