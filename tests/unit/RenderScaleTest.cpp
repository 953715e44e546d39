#include <gtest/gtest.h>

#include "fx/RenderScale.h"

using namespace fx;

TEST(RenderScale, FactorAndScaledSize)
{
    struct Case {
        float option;
        unsigned w, h;
        double factor;
        int scaledW, scaledH;
    };
    const Case cases[] = {
        {0.0f, 3840, 2160, 1.0, 3840, 2160},       // Auto keeps 4K at full size
        {0.0f, 7680, 4320, 0.5, 3840, 2160},       // 8K renders at the 4K pixel count
        {0.0f, 4096, 2400, 0.918559, 3762, 2205},  // 9,830,400 pixels: just past the 0.92 threshold
        {0.0f, 1920, 1080, 1.0, 1920, 1080},
        {1.0f, 7680, 4320, 1.0, 7680, 4320},  // Full
        {2.0f, 1920, 1080, 0.75, 1440, 810},  // 75%
        {3.0f, 1920, 1080, 0.5, 960, 540},    // 50%
        {3.0f, 8, 8, 0.5, 16, 16},            // never below 16
        {2.6f, 1920, 1080, 0.5, 960, 540},    // the option value rounds to the nearest index
        {7.0f, 1920, 1080, 1.0, 1920, 1080},  // unknown values act as Auto
        {0.0f, 0, 0, 1.0, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " at " << c.w << "x" << c.h);
        const double f = renderScaleFactor(c.option, c.w, c.h);
        EXPECT_NEAR(f, c.factor, 1e-5);
        const ScaledSize s = scaledSize(c.w, c.h, f);
        EXPECT_EQ(s.width, c.scaledW);
        EXPECT_EQ(s.height, c.scaledH);
    }
}

TEST(RenderScale, InertiaPreFilterAboveFourMillionPixels)
{
    EXPECT_TRUE(inertiaPreFilter(true, {2001, 2000}));
    EXPECT_FALSE(inertiaPreFilter(true, {2000, 2000}));
    EXPECT_TRUE(inertiaPreFilter(true, {2560, 1600}));
    EXPECT_FALSE(inertiaPreFilter(true, {1920, 1080}));
    EXPECT_FALSE(inertiaPreFilter(false, {4000, 4000})) << "only with generic inertia";
}

TEST(RenderScale, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(2.49), 2);
}
