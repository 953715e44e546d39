#pragma once
// How large the main pass renders: the Render_Scale option (Auto, Full, 75%, 50%) and the sizes
// that follow from it.

namespace fx {

// Rounds to the nearest integer, halves away from zero.
int roundHalfAway(double v);

// Automatic scaling keeps outputs up to about 9.8 million pixels at full size and renders larger
// ones at the pixel count of 3840 x 2160 with the output's aspect.
double renderScaleFactor(float renderScaleOption, unsigned viewportWidth, unsigned viewportHeight);

struct ScaledSize {
    int width = 0;
    int height = 0;
};
// Each side max(16, round(side x scale)).
ScaledSize scaledSize(unsigned viewportWidth, unsigned viewportHeight, double scale);

// Above 4,000,000 scaled pixels the inertia low-pass runs once per frame at field resolution.
bool inertiaPreFilter(bool genericInertia, const ScaledSize& scaled);

}  // namespace fx
