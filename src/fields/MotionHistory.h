#pragma once
// The full-resolution motion history: a soft fading trail of the pixels that changed between the
// last two stabilised frames (as the stabilisation pass marked them). Its program is compiled the first time motion is switched on; a
// failed compile is remembered until release().
#include "fields/FieldRules.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class MotionHistory {
public:
    // Builds the program on first need; false while it is unavailable.
    bool programReady();
    // Creates the pair (cleared) when it does not exist yet, restarting the warm-up; on failure
    // neither target exists and the warm-up restarts.
    bool ensureTargets(const FieldSize& size);
    void releaseTargets();
    void restartWarmUp() { warm_.restart(); }

    // changes: this frame's change marks from the stabilisation pass. stabilisationDone: the
    // stabilisation warm-up, already stepped this frame, is over.
    void run(GLuint changes, bool stabilisationDone, float decay, const ffglex::ScreenQuad& quad);

    GLuint texture() const { return pair_.current().exists() ? pair_.current().texture() : 0; }

    // Frees the program and the targets and forgets a failed compile.
    void release();

private:
    ffglex::Shader program_;
    bool buildFailed_ = false;
    TargetPair pair_;
    WarmUp warm_;
};

}  // namespace fields
