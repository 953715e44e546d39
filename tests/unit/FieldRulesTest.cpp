/*
 * Checks the pure rules of the fields module: the field size from the viewport, the stabilisation
 * size from storage and scale, how far an image reaches into its storage, fades that keep their
 * rate per second, the frame interval, and the switches taken from a frame's inputs. Each test
 * runs a table of inputs through one function and compares exact or near results. The tables
 * double as worked examples of each rule.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fields/FieldRules.h"

using namespace fields;

// The width is always 480, and the height is 480·h/w rounded, kept between 16 and 2048. For
// example, 1080x1920 gives 853.3, so 853; 10000x100 gives 4.8, raised to 16; 24x1200 gives 24000,
// cut to 2048.
TEST(FieldRules, FieldSizeFollowsTheViewportAspectAtAFixedWidth)
{
    struct Case {
        unsigned w, h;
        int fieldHeight;
    };
    const Case cases[] = {
        {1920, 1080, 270}, {1080, 1920, 853}, {640, 480, 360}, {10000, 100, 16},
        {0, 0, 480},      // an unknown viewport counts as square
        {960, 541, 271},  // 270.5 rounds away from zero
        {24, 1200, 2048},            // a tall LED column stays within texture limits
        {1, 0xFFFFFFFFu, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const FieldSize size = fieldSizeFor(c.w, c.h);
        EXPECT_EQ(size.width, 480);
        EXPECT_EQ(size.height, c.fieldHeight);
    }
}

// At scale 1.0 the result is the whole storage, even where the scaled render is 1920x1080 in a
// 2048x1024 storage. Below 1.0 it is the scaled render cut to the storage side by side: 50x16
// against 100x10 gives 50x10. A 0x0 storage still gives 1x1.
TEST(FieldRules, StabilisationSizeIsTheStorageSizeLimitedByTheScaledRender)
{
    struct Case {
        unsigned storageW, storageH;
        float scale;
        int scaledW, scaledH;
        int w, h;
    };
    const Case cases[] = {
        {1920, 1080, 1.0f, 1920, 1080, 1920, 1080},
        {1920, 1080, 0.5f, 960, 540, 960, 540},
        {2048, 1024, 1.0f, 1920, 1080, 2048, 1024},  // the whole storage area, not just the image
        {2048, 1024, 0.75f, 1440, 810, 1440, 810},
        {100, 50, 0.5f, 16, 16, 16, 16},
        {100, 10, 0.5f, 50, 16, 50, 10},             // never larger than the storage
        {0, 0, 1.0f, 16, 16, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storageW << "x" << c.storageH << " at " << c.scale);
        const FFGLTextureStruct input{c.storageW, c.storageH, c.storageW, c.storageH, 1};
        const FieldSize size = stabilisationSizeFor(input, c.scale, c.scaledW, c.scaledH);
        EXPECT_EQ(size.width, c.w);
        EXPECT_EQ(size.height, c.h);
    }
}

// How far an image that fills part of its storage reaches into a copy of the whole storage: the
// texels it touches at all (ceil), never none and never past the copy.
TEST(FieldRules, ImageTexelsCoverWhatTheImageTouchesOfAFullStorageCopy)
{
    const struct {
        int texels;
        float maxUV;
        int expected;
    } cases[] = {
        {1920, 1.0f, 1920},       {2048, 1920.0f / 2048.0f, 1920}, {1024, 1920.0f / 2048.0f, 960},
        {1000, 1920.0f / 2048.0f, 938}, {16, 0.001f, 1},           {8, 1.5f, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imageTexels(c.texels, c.maxUV), c.expected) << c.texels << " x " << c.maxUV;
}

TEST(FieldRules, FadesKeepTheirRatePerSecondAtAnyFrameRate)
{
    // At 60 fps the kept share is 0.72. At 30 fps it is squared, so the fade over a second
    // matches. A setting of 0 gives a minimum of 1.
    EXPECT_NEAR(edgeBlendMinimum(0.8f, 1.0f / 60.0f), 0.28f, 1e-5f);
    EXPECT_NEAR(edgeBlendMinimum(0.8f, 1.0f / 30.0f), 1.0f - 0.72f * 0.72f, 1e-5f);
    EXPECT_FLOAT_EQ(edgeBlendMinimum(0.0f, 1.0f / 60.0f), 1.0f);

    // A decay of 0.92 per 1/60 s becomes 0.92² at 1/30 s. A setting of 1.0 is held just below at
    // 0.999, and 0 stays 0.
    EXPECT_NEAR(motionDecayFactor(0.92f, 1.0f / 60.0f), 0.92f, 1e-5f);
    EXPECT_NEAR(motionDecayFactor(0.92f, 1.0f / 30.0f), 0.92f * 0.92f, 1e-5f);
    EXPECT_NEAR(motionDecayFactor(1.0f, 1.0f / 60.0f), 0.999f, 1e-6f);
    EXPECT_FLOAT_EQ(motionDecayFactor(0.0f, 1.0f / 60.0f), 0.0f);

    EXPECT_NEAR(historyThreshold(0.6f), 0.074f, 1e-6f);
}

TEST(FieldRules, FrameIntervalFollowsTheHostClock)
{
    struct Step {
        double now;
        float dt;
    };
    // The steps run in order against one clock that keeps the previous time. With no previous
    // frame, a standstill or time going back, the step is 1/60. A step of 1.5 s is cut to 1/15,
    // and one of 1 ms is raised to 1/240.
    const Step steps[] = {
        {10.0, 1.0f / 60.0f},         // no previous frame
        {10.0, 1.0f / 60.0f},         // the host time stands still
        {10.0 + 1.0 / 30.0, 1.0f / 30.0f},
        {11.5, 1.0f / 15.0f},         // a jump is clamped
        {11.501, 1.0f / 240.0f},
        {5.0, 1.0f / 60.0f},          // time going back
        {5.02, 0.02f},
    };
    FrameInterval clock;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_NEAR(clock.update(s.now), s.dt, 1e-6f);
    }
    // After restart, the next update counts as a first frame again.
    clock.restart();
    EXPECT_FLOAT_EQ(clock.update(6.0), 1.0f / 60.0f);
}

TEST(FieldRules, SwitchesFollowScopeEdgeSmoothAndMotion)
{
    // in is reused across checks. Each check sets only the fields it changes and keeps the others
    // from before.
    FrameInputs in;
    in.scope = 1.0f;
    in.maskSource = 1.0f;
    EXPECT_FLOAT_EQ(maskModeFor(in), 1.0f);
    in.scope = 0.0f;
    EXPECT_FLOAT_EQ(maskModeFor(in), 2.0f);

    struct Case {
        float scope, edgeSmooth;
        bool edgeOn;
    };
    // Edge stabilisation needs scope on and an edgeSmooth above 0.001. Scope 0 turns it off even
    // at 0.8.
    for (const Case& c : {Case{1.0f, 0.8f, true}, Case{1.0f, 0.001f, false}, Case{0.0f, 0.8f, false}}) {
        in.scope = c.scope;
        in.edgeSmooth = c.edgeSmooth;
        EXPECT_EQ(edgeStabilisationOn(in), c.edgeOn) << c.scope << " " << c.edgeSmooth;
    }

    // The motion switch needs motionControls in the stage config, a Motion_Mode of 1 and a Motion
    // above 0.001. Each check below drops one of these.
    StageConfig withMotion;
    withMotion.motionControls = true;
    in.motionMode = 1.0f;
    in.motion = 0.5f;
    EXPECT_TRUE(motionSwitchOn(withMotion, in));
    EXPECT_FALSE(motionSwitchOn(StageConfig{}, in));
    in.motion = 0.001f;
    EXPECT_FALSE(motionSwitchOn(withMotion, in));
    in.motion = 1.0f;
    in.motionMode = 0.0f;
    EXPECT_FALSE(motionSwitchOn(withMotion, in));
}
