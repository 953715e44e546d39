#pragma once
// The stage's rules as plain functions of the frame's values: sizes, parameter mapping, the frame
// interval and the warm-up counters of the temporal passes.
#include "fields/FieldTypes.h"

namespace fields {

constexpr int kFieldWidth = 480;
constexpr float kDefaultInterval = 1.0f / 60.0f;

// The input's storage size, each side limited to the scaled render size when rendering smaller.
FieldSize stabilisationSizeFor(const FFGLTextureStruct& input, float renderScale, int scaledWidth, int scaledHeight);

// Texels of a target side of `texels` that the image covers when it fills the part maxUV of its
// storage: ceil(maxUV x texels - 0.001), within 1..texels. Beyond them a full-storage copy repeats
// the image's last texel.
int imageTexels(int texels, float maxUV);

// 0 alpha, 1 luma key, 2 the whole frame (Scope "Full Frame").
float maskModeFor(const FrameInputs& in);
// Scope "Person" with edge smoothing on.
bool edgeStabilisationOn(const FrameInputs& in);
// The motion switch: the motion parameters exist, Motion_Mode is "Motion" and Motion is above 0.001.
bool motionSwitchOn(const StageConfig& config, const FrameInputs& in);
// Studio 3D shows in this frame (Studio_3D above 0.001): the surface textures are made.
bool studio3DOn(const FrameInputs& in);

// Least blend towards the current value of both temporal smoothings: 1 - (0.9 Edge_Smooth)^(60 dt),
// so the fade per second does not depend on the frame rate.
float edgeBlendMinimum(float edgeSmooth, float interval);
// Per-frame fade of the motion trails: Motion_Decay (at most 0.999) to the power 60 dt.
float motionDecayFactor(float motionDecay, float interval);
// Luma (or 0.8 x alpha) change from which the motion history counts a pixel as changed.
float historyThreshold(float motionSens);

// The analysis stage's clock: the host-time step clamped to [1/240, 1/15] s, 1/60 s when the
// host time stands still, goes back or has no previous frame.
class FrameInterval {
public:
    float update(double now);
    void restart() { previous_ = -1.0; }

private:
    double previous_ = -1.0;
};

// Frames left before a temporal pass may blend with its history; both targets of its pair have
// been written once by then.
class WarmUp {
public:
    void restart() { left_ = 2; }
    void step()
    {
        if (left_ > 0)
            --left_;
    }
    bool done() const { return left_ <= 0; }
    float flag() const { return done() ? 1.0f : 0.0f; }

private:
    int left_ = 2;
};

}  // namespace fields
