#pragma once
// The full-resolution motion history: a soft fading trail of the pixels that changed between the
// last two stabilised frames (as the stabilisation pass marked them). Its program is asked for at
// GL initialise for effects that can switch motion on (where the driver compiles in parallel it is
// ready a few frames later; until then the history waits), else built the first time motion is
// switched on; a failed build is remembered until release().
//
// The trail is all that lasts from frame to frame and all that the reveal reads, so the pair is
// R8: the raw motion of the frame (the program's second output) is not kept.
#include "fields/FieldRules.h"
#include "fields/TargetPair.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class MotionHistory {
public:
    static constexpr GLenum kFormat = GL_R8;

    // Starts building the program without waiting where the driver compiles in parallel.
    void requestProgram();
    // Builds the program on first need (or settles the requested build); false while it is
    // unavailable.
    bool programReady();
    // One pixel drawn with a built program, for renderers that finish a program at its first draw,
    // from and into textures of the formats a frame draws with.
    void warmUp(GLuint standIn, const ffglex::ScreenQuad& quad);
    // Creates the pair (cleared) when it does not exist yet, restarting the warm-up; on failure
    // neither target exists and the warm-up restarts.
    bool ensureTargets(const FieldSize& size);
    void releaseTargets();
    void restartWarmUp() { warm_.restart(); }

    // changes: this frame's change marks from the stabilisation pass, whose part maxU x maxV holds
    // the image. stabilisationDone: the stabilisation warm-up, already stepped this frame, is over.
    void run(GLuint changes, float maxU, float maxV, bool stabilisationDone, float decay,
             const ffglex::ScreenQuad& quad);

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
