#pragma once
// The simulation pass's bindings: which texture goes on which unit and every uniform, shared by the
// block's one-draw pass and anything that runs the same program text another way.
#include "debris/DebrisClock.h"
#include "debris/DebrisInputs.h"
#include "debris/DebrisTargets.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace debris {

// One draw of `program` (a simulation text) into `framebuffer` at 96 x 1, reading the current state
// of `state`, with every texture and uniform of the pass set; the random choices are the clock's.
void drawSimulation(ffglex::Shader& program, GLuint framebuffer, const DebrisInputs& in, GLuint effectTexture,
                    const DebrisTargets& state, const DebrisClock& clock, float aspect, const ffglex::ScreenQuad& quad);

// Finite values within the controls' ranges, whatever a host sent.
DebrisInputs sanitised(const DebrisInputs& in);

// sw / sh of the effect target, 1.7778 when it has no height.
float effectAspect(int width, int height);

}  // namespace debris
