#pragma once
// What the analysis stage is told: the field size, the effect's fixed configuration and the values
// of one frame.
#include "ffgl/FFGLTypes.h"

namespace fields {

// 480 wide, height round(480 * max(1,H) / max(1,W)) (halves away from zero), at least 16.
struct FieldSize {
    int width = 0;
    int height = 0;
};
FieldSize fieldSizeFor(unsigned viewportWidth, unsigned viewportHeight);

inline bool operator==(const FieldSize& a, const FieldSize& b) { return a.width == b.width && a.height == b.height; }
inline bool operator!=(const FieldSize& a, const FieldSize& b) { return !(a == b); }

// Which parts of the stage an effect has (fixed at construction).
struct StageConfig {
    bool motionField = false;     // the framework's motion group is present (motion-analysis flag)
    bool motionControls = false;  // the framework's motion parameters exist (reveal / history)
    bool genericInertia = true;
    bool make3D = false;          // the framework's Studio 3D finish is composed in (surface textures)
};

// Everything the stage reads in one frame.
struct FrameInputs {
    const FFGLTextureStruct* input = nullptr;  // the host's input texture record
    float maxU = 1.0f, maxV = 1.0f;
    double hostTime = 0.0;
    // Host viewport saved at the frame's start (x, y, w, h) and the scaled render size.
    int viewport[4] = {0, 0, 0, 0};
    float renderScale = 1.0f;
    int scaledWidth = 0, scaledHeight = 0;
    // Parameter values (looked up by name by the framework; fallbacks applied).
    float maskSource = 0.0f;   // Mask_Source
    float scope = 1.0f;        // Scope
    float lumaKey = 0.12f;     // Luma_Key
    float edgeSmooth = 0.8f;   // Edge_Smooth
    float motionMode = 0.0f;   // Motion_Mode
    float motion = 1.0f;       // Motion
    float motionSens = 0.6f;   // Motion_Sens
    float motionDecay = 0.92f; // Motion_Decay
    float inertia = 1.0f;      // Inertia
    float studio3D = 0.0f;     // Studio_3D
};

}  // namespace fields
