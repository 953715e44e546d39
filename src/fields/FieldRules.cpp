/*
 * Turns viewport size, parameters and host time into the stage's sizes, mix factors and frame
 * interval; only FrameInterval keeps state between calls.
 */
#include "fields/FieldRules.h"

#include <algorithm>
#include <cmath>

namespace fields {
namespace {

constexpr int kMinimumFieldHeight = 16;
// Very tall outputs (LED columns) would otherwise ask for fields beyond any texture limit; past
// this the field's texels simply stop being square.
constexpr int kMaximumFieldHeight = 2048;
constexpr float kMinimumInterval = 1.0f / 240.0f;
constexpr float kMaximumInterval = 1.0f / 15.0f;
constexpr float kMaximumDecay = 0.999f;

}  // namespace

FieldSize fieldSizeFor(unsigned viewportWidth, unsigned viewportHeight)
{
    // Sides of 0 count as 1, so the division below is defined. A 1920x1080 viewport gives
    // round(480 x 1080 / 1920) = 270, so the field is 480x270.
    const double w = std::max(1u, viewportWidth);
    const double h = std::max(1u, viewportHeight);
    const double height = std::clamp(std::round(kFieldWidth * h / w), double(kMinimumFieldHeight), double(kMaximumFieldHeight));
    return {kFieldWidth, static_cast<int>(height)};
}

FieldSize stabilisationSizeFor(const FFGLTextureStruct& input, float renderScale, int scaledWidth, int scaledHeight)
{
    FieldSize size{std::max(1, static_cast<int>(input.HardwareWidth)), std::max(1, static_cast<int>(input.HardwareHeight))};
    if (renderScale < 0.999f) {
        size.width = std::min(size.width, scaledWidth);
        size.height = std::min(size.height, scaledHeight);
    }
    return size;
}

float maskModeFor(const FrameInputs& in) { return in.scope < 0.5f ? 2.0f : in.maskSource; }

int imageTexels(int texels, float maxUV)
{
    // The 0.001 keeps float error from adding a texel: maxUV 0.5 over 480 texels gives
    // ceil(239.999) = 240.
    const auto covered = static_cast<int>(std::ceil(maxUV * static_cast<float>(texels) - 0.001f));
    return std::clamp(covered, 1, std::max(texels, 1));
}

bool edgeStabilisationOn(const FrameInputs& in) { return in.scope >= 0.5f && in.edgeSmooth > 0.001f; }

bool motionSwitchOn(const StageConfig& config, const FrameInputs& in)
{
    return config.motionControls && in.motionMode > 0.5f && in.motion > 0.001f;
}

bool studio3DOn(const FrameInputs& in) { return in.studio3D > 0.001f; }

float edgeBlendMinimum(float edgeSmooth, float interval)
{
    // The max keeps a negative Edge_Smooth from raising a negative base to a fractional power.
    // Edge_Smooth 0.8 gives 1 - 0.72 = 0.28 at 60 fps, and 1 - 0.72^2, about 0.48, at 30 fps.
    return 1.0f - std::pow(std::max(0.0f, 0.9f * edgeSmooth), 60.0f * interval);
}

float motionDecayFactor(float motionDecay, float interval)
{
    // Capping at 0.999 keeps the factor below 1, so trails always fade.
    return std::pow(std::clamp(motionDecay, 0.0f, kMaximumDecay), 60.0f * interval);
}

float historyThreshold(float motionSens) { return 0.14f - 0.11f * motionSens; }

float FrameInterval::update(double now)
{
    const double last = previous_;
    // The time is stored before the checks, so the frame after a restart or a backward jump
    // measures from this one.
    previous_ = now;
    if (last < 0.0 || last >= now)
        return kDefaultInterval;
    return std::clamp(static_cast<float>(now - last), kMinimumInterval, kMaximumInterval);
}

}  // namespace fields
