/*
 * Turns effect-supplied settings into values the target sizing can use, replacing non-finite or
 * non-positive scales with defaults and bounding fixed sizes.
 */
#include "fx/TemporalSettings.h"

#include <algorithm>
#include <cmath>

namespace fx {
namespace {

constexpr float kMaxScale = 8.0f;
constexpr int kMaxFixedSide = 16384;

float scaleOr(float scale, float fallback)
{
    // NaN and infinities fail isfinite and take the fallback, and so does a scale of 0 or below.
    return std::isfinite(scale) && scale > 0.0f ? std::min(scale, kMaxScale) : fallback;
}

}  // namespace

PreSettings sanitised(const PreSettings& settings)
{
    const PreSettings defaults;
    PreSettings s = settings;
    s.scale = scaleOr(s.scale, defaults.scale);
    // A finite budget is kept as it is, even if negative. The pre-target sizing raises it to at
    // least 4096.
    if (!std::isfinite(s.pixelBudget))
        s.pixelBudget = defaults.pixelBudget;
    if (s.fixedWidth > 0) {
        s.fixedWidth = std::min(s.fixedWidth, kMaxFixedSide);
        s.fixedHeight = std::clamp(s.fixedHeight, 1, kMaxFixedSide);
    } else {
        // A zero or negative width discards any height as well, so the fixed size counts as unset.
        s.fixedWidth = s.fixedHeight = 0;
    }
    return s;
}

StateSettings sanitised(const StateSettings& settings)
{
    StateSettings s = settings;
    s.scale = scaleOr(s.scale, StateSettings().scale);
    return s;
}

HistorySettings sanitised(const HistorySettings& settings)
{
    const HistorySettings defaults;
    HistorySettings s = settings;
    s.scale = scaleOr(s.scale, defaults.scale);
    s.captureInterval = std::isfinite(s.captureInterval) ? std::max(0.0f, s.captureInterval) : defaults.captureInterval;
    return s;
}

int sanitisedEchoCount(int echoCount) { return std::clamp(echoCount, 0, kMaxEchoes); }

}  // namespace fx
