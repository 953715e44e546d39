#pragma once
// What the temporal passes are told each frame: the host's viewport and time, the scaled render
// size, the textures of the analysis stage and the values the composed programs share with the
// main pass.
#include <functional>
#include <optional>

#include "fx/RenderScale.h"
#include "gpu/GL.h"
#include "gpu/Shader.h"

namespace fx {

// Texture units of the main program (and of the state and pre-pass programs, which are composed
// like it).
enum TemporalUnit : GLuint {
    kUnitPreTex = 4,
    kUnitStateTex = 8,
    kUnitEchoTex0 = 9,  // echoTex0 .. echoTex3 on 9 .. 12
};

struct TemporalFrame {
    double hostTime = 0.0;
    int viewport[4] = {0, 0, 0, 0};  // the host's, restored after every stage that drew
    ScaledSize scaled;
    GLuint input = 0;  // the effective input
    float maxU = 1.0f, maxV = 1.0f;
    GLuint maskField = 0;
    GLuint motionField = 0;  // 0 when the framework's motion field is not enabled
    GLuint physField = 0;
    float fieldTexelX = 0.0f, fieldTexelY = 0.0f;
    float beatClock = 0.0f;        // as the main pass will see it this frame
    std::optional<float> delay;  // the effect's Delay parameter, when it has one
    // Sets the standard and parameter uniforms on a composed program that is bound.
    std::function<void(ffglex::Shader&)> hostUniforms;

    void restoreViewport() const { glViewport(viewport[0], viewport[1], viewport[2], viewport[3]); }
};

}  // namespace fx
