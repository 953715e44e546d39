#pragma once
// What the debris block is given in a frame: the analysis fields, the frame interval, the values
// of the framework's controls and the host viewport it finally draws into.
#include "debris/Materials.h"
#include "gpu/GL.h"

namespace debris {

struct DebrisInputs {
    const MaterialPreset* material = nullptr;  // null: debris off ("None")
    float amount = 0.0f;                       // Debris
    float collide = 1.0f;                      // Collide
    float ground = 1.0f;                       // Ground
    float inertia = 1.0f;                      // Inertia
    float dt = 1.0f / 60.0f;                   // the analysis stage's frame interval
    GLuint maskField = 0;
    GLuint physField = 0;
    GLuint motionField = 0;  // 0 when the effect has no motion field
    int viewport[4] = {0, 0, 0, 0};  // the host's, saved at the frame's start
};

}  // namespace debris
