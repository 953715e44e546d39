/*
 * Turns the Render_Scale option and the viewport into a scale factor and scaled sizes, and decides
 * when the inertia low-pass runs as a pre-filter.
 */
#include "fx/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {
constexpr double kAutoPixelBudget = 3840.0 * 2160.0;
constexpr double kAutoThreshold = 0.92;
constexpr double kInertiaPrePixels = 4000000.0;
constexpr int kMinScaledSide = 16;
}  // namespace

int roundHalfAway(double v) { return static_cast<int>(std::round(v)); }

double renderScaleFactor(float renderScaleOption, unsigned viewportWidth, unsigned viewportHeight)
{
    // The option is rounded so that 1, 2 and 3 pick fixed scales; any other value, including 0,
    // falls through to automatic.
    switch (roundHalfAway(renderScaleOption)) {
    case 1:
        return 1.0;
    case 2:
        return 0.75;
    case 3:
        return 0.5;
    default:
        break;
    }
    const double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
    if (pixels > 1.0) {
        // Example: 7680 x 4320 gives sqrt(8294400 / 33177600) = 0.5; up to about 9.8 million
        // pixels s stays at or above 0.92, so the output keeps full size.
        const double s = std::sqrt(kAutoPixelBudget / pixels);
        if (s < kAutoThreshold)
            return s;
    }
    return 1.0;
}

ScaledSize scaledSize(unsigned viewportWidth, unsigned viewportHeight, double scale)
{
    // Example: 100 x 60 at 0.1 gives 10 and 6, both raised to 16.
    return {std::max(kMinScaledSide, roundHalfAway(viewportWidth * scale)),
            std::max(kMinScaledSide, roundHalfAway(viewportHeight * scale))};
}

bool inertiaPreFilter(bool genericInertia, const ScaledSize& scaled)
{
    return genericInertia && static_cast<double>(scaled.width) * scaled.height > kInertiaPrePixels;
}

}  // namespace fx
