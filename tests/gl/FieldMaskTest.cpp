/*
 * Tests the mask stage of the analysis fields on real GL: targets remade on a resize, target sets
 * too large to make, the mask modes with luma carried in alpha, the soft and wide blurs against a
 * CPU reference, temporal smoothing and stabilisation, the size of the stabilised copy, and the GL
 * state the stage leaves behind. Each test drives the FieldTest fixture the same way: start(),
 * then setInput() and frame() with in_ and config_ set, then readTexel or readTexture on the
 * fields. The mask field holds the mask in r, its soft and wide blurs in g and b, and the frame's
 * luma in a.
 */
#include "FieldTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace fieldtest {
namespace {

constexpr int kCentreX = 240, kCentreY = 135;  // of the 480 x 270 field

// All four channels of the centre texel; with a uniform input this texel stands for the whole
// field.
Texel maskAtCentre(const fields::AnalysisFields& f) { return readTexel(f.maskField(), kCentreX, kCentreY); }

using FieldMaskTest = FieldTest;

TEST_F(FieldMaskTest, ResizeRecreatesEveryFieldTargetAndRestartsWarmUpsAndClock)
{
    start();
    in_.scope = 0.0f;  // whole frame: a carries the luma
    in_.edgeSmooth = 0.8f;
    in_.motionSens = 1.0f;
    setInput(greyImage(8, 8, 51), 8, 8);
    frames(3);

    // The field keeps its width of 480 and scales the height by the aspect: 480 x 64 / 36 = 853.3,
    // so 853.
    const fields::FieldSize tall = fields::fieldSizeFor(36, 64);
    ASSERT_TRUE(fields_.ensureTargets(tall, config_));
    in_.hostTime += 0.5;  // would clamp to 1/15 s without the clock restart
    setInput(greyImage(8, 8, 77), 8, 8);  // a change of 0.1: smoothed, and motion, once warm
    frame();

    for (GLuint texture : {fields_.maskField(), fields_.motionField(), fields_.physField(), fields_.physVelocityField(),
                           fields_.inertiaField()}) {
        const fields::FieldSize size = textureSize(texture);
        EXPECT_EQ(size.width, 480);
        EXPECT_EQ(size.height, 853);
    }
    // The new targets start a fresh warm-up, so the luma is 77/255 as given rather than a blend
    // from the earlier 51.
    EXPECT_NEAR(readTexel(fields_.maskField(), 240, 400)[3], 77.0f / 255.0f, 1e-3f) << "mask smoothing warm-up";
    EXPECT_EQ(readTexel(fields_.motionField(), 240, 400)[1], 0.0f) << "motion warm-up";
    // The 0.5 s jump is not seen; the restarted clock reports the 60 fps interval.
    EXPECT_FLOAT_EQ(fields_.frameInterval(), 1.0f / 60.0f);
}

TEST_F(FieldMaskTest, TargetsThatCannotBeMadeFailTheFrameUntilASizeThatFits)
{
    start();
    const fields::FieldSize impossible{480, 100000};
    EXPECT_FALSE(fields_.ensureTargets(impossible, config_));
    EXPECT_FALSE(fields_.ensureTargets(impossible, config_)) << "a failed set must not count as made";
    // Empties the GL error queue left by the failed allocations, so the frame below begins with no
    // error pending.
    while (glGetError() != GL_NO_ERROR) {
    }
    const fields::FieldSize size = fields::fieldSizeFor(kViewportWidth, kViewportHeight);
    ASSERT_TRUE(fields_.ensureTargets(size, config_));
    setInput(greyImage(4, 4, 255), 4, 4);
    frame();
    // An opaque white input gives a mask of 1, which shows the set made at the fitting size is
    // complete.
    EXPECT_NEAR(maskAtCentre(fields_)[0], 1.0f, 1e-3f);
}

TEST_F(FieldMaskTest, MaskModesAndLumaCarry)
{
    struct Case {
        const char* name;
        Colour8 pixel;
        float scope, maskSource, lumaKey;
        float mask, luma;
    };
    // Rec. 601 luma of the pixel (60, 30, 10): (17.94 + 17.61 + 1.14) / 255, about 0.144.
    const float ramp = (0.299f * 60 + 0.587f * 30 + 0.114f * 10) / 255.0f;
    // With scope 1 the mask comes from alpha (maskSource 0) or from the luma key (maskSource 1);
    // with scope 0 it is 1 whatever the pixel. In every case a carries the luma.
    const Case cases[] = {
        {"alpha", {60, 30, 10, 128}, 1, 0, 0.12f, 128 / 255.0f, ramp},
        {"transparent alpha", {0, 0, 0, 0}, 1, 0, 0.12f, 0, 0},
        {"luma key on the slope", {128, 128, 128, 255}, 1, 1, 0.5f, 0.53674f, 128 / 255.0f},
        {"luma key above", {200, 200, 200, 255}, 1, 1, 0.5f, 1, 200 / 255.0f},
        {"luma key below", {100, 100, 100, 255}, 1, 1, 0.5f, 0, 100 / 255.0f},
        {"luma key, no alpha", {0, 0, 0, 0}, 1, 1, 0.0f, 0, 0},
        {"luma key, faint alpha", {0, 0, 0, 1}, 1, 1, 0.0f, 0.5f, 0},
        {"full frame", {0, 0, 0, 0}, 0, 0, 0.12f, 1, 0},
        {"full frame keeps luma", {100, 100, 100, 255}, 0, 1, 0.9f, 1, 100 / 255.0f},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in_.scope = c.scope;
        in_.maskSource = c.maskSource;
        in_.lumaKey = c.lumaKey;
        setInput(uniformImage(8, 8, c.pixel), 8, 8);
        frame();
        const Texel m = maskAtCentre(fields_);
        EXPECT_NEAR(m[0], c.mask, 1e-3f);
        // A uniform mask blurs to itself, so the soft and wide channels must equal the mask.
        EXPECT_NEAR(m[1], c.mask, 1e-3f) << "soft mask of a uniform mask";
        EXPECT_NEAR(m[2], c.mask, 1e-3f) << "wide mask of a uniform mask";
        EXPECT_NEAR(m[3], c.luma, 1e-3f);
    }
}

// The separable blurs with clamped borders, as weighted sums over the field's own r.
std::vector<float> blur(const std::vector<float>& r, int w, int h, int taps, float twoSigmaSq, int stride)
{
    // Runs the horizontal pass into a scratch buffer and then the vertical pass from that buffer
    // into the result.
    std::vector<float> horizontal(r.size()), out(r.size());
    auto pass = [&](const std::vector<float>& src, std::vector<float>& dst, int dx, int dy) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0, weights = 0;
                // Weights exp(-i*i / twoSigmaSq) for i from -taps to taps, normalised by their
                // sum. The stride spaces the taps, so the wide blur's 7 taps at stride 3 reach 21
                // texels each way.
                for (int i = -taps; i <= taps; ++i) {
                    const float wt = std::exp(-float(i * i) / twoSigmaSq);
                    // Coordinates are clamped, so a border texel is repeated in place of the
                    // samples beyond it.
                    const int sx = std::clamp(x + dx * i * stride, 0, w - 1);
                    const int sy = std::clamp(y + dy * i * stride, 0, h - 1);
                    sum += wt * src[static_cast<size_t>(sy) * w + sx];
                    weights += wt;
                }
                dst[static_cast<size_t>(y) * w + x] = sum / weights;
            }
    };
    pass(r, horizontal, 1, 0);
    pass(horizontal, out, 0, 1);
    return out;
}

TEST_F(FieldMaskTest, SoftAndWideMasksAreSeparableGaussiansOfTheMask)
{
    // A fixed seed keeps the random picture, and so the test, the same on every run.
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(12 * 7 * 4);
    // Alpha equals the grey level, so the mask differs from pixel to pixel over the 12 x 7
    // picture.
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = static_cast<uint8_t>(random() % 256);
    start();
    setInput(pixels, 12, 7);
    frame();

    const std::vector<float> field = readTexture(fields_.maskField());
    const int w = 480, h = 270;
    std::vector<float> r(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = field[i * 4];
    // Soft: 4 taps each side at stride 1 with twoSigmaSq 8, a sigma of 2 texels. Wide: twoSigmaSq
    // 32, a sigma of 4 taps at stride 3.
    const std::vector<float> soft = blur(r, w, h, 4, 8.0f, 1);
    const std::vector<float> wide = blur(r, w, h, 7, 32.0f, 3);
    float softError = 0, wideError = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        softError = std::max(softError, std::abs(field[i * 4 + 1] - soft[i]));
        wideError = std::max(wideError, std::abs(field[i * 4 + 2] - wide[i]));
    }
    EXPECT_LT(softError, 2e-3f);
    EXPECT_LT(wideError, 2e-3f);
}

TEST_F(FieldMaskTest, SmoothingWarmsUpThenBlendsSmallChangesAndPassesLargeOnes)
{
    struct Case {
        const char* name;
        float edgeSmooth;
        double timeStep;
        std::vector<int> levels;  // grey levels of successive frames; the field's luma follows
        float expected;           // luma of the last frame's mask field
    };
    const Case cases[] = {
        {"warm-up passes through", 0.8f, 1 / 60.0, {51, 128}, 128 / 255.0f},
        {"small change blends", 0.8f, 1 / 60.0, {51, 128, 153}, 0.53403f},
        {"slower frame rate blends more", 0.8f, 1 / 30.0, {51, 128, 153}, 0.55379f},
        {"host time standing still counts as 60 fps", 0.8f, 0.0, {51, 128, 153}, 0.53403f},
        {"change of 0.35 passes", 0.8f, 1 / 60.0, {51, 51, 51, 153}, 153 / 255.0f},
        {"no edge smoothing", 0.0f, 1 / 60.0, {51, 51, 51, 77}, 77 / 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();  // fresh targets restart the warm-up
        // Going to a size one texel wider and back makes both calls change the size, so each case
        // ends with targets remade at the viewport size.
        ASSERT_TRUE(fields_.ensureTargets(fields::fieldSizeFor(kViewportWidth + 1, kViewportHeight), config_));
        ASSERT_TRUE(fields_.ensureTargets(fields::fieldSizeFor(kViewportWidth, kViewportHeight), config_));
        in_.scope = 0.0f;
        in_.edgeSmooth = c.edgeSmooth;
        // A time step of 0 is the host clock standing still; that case expects the same result as
        // 1/60 s.
        timeStep_ = c.timeStep;
        for (int level : c.levels) {
            setInput(greyImage(4, 4, level), 4, 4);
            frame();
        }
        EXPECT_NEAR(maskAtCentre(fields_)[3], c.expected, 1e-3f);
    }
}

TEST_F(FieldMaskTest, StabilisationRunsForPersonEdgesOrMotionOnly)
{
    struct Case {
        const char* name;
        float scope, edgeSmooth, motionMode, motion;
        bool motionControls;
        bool stabilised;
    };
    const Case cases[] = {
        {"person with edge smoothing", 1, 0.8f, 0, 1, true, true},
        {"person without edge smoothing", 1, 0.001f, 0, 1, true, false},
        {"full frame", 0, 0.8f, 0, 1, true, false},
        {"full frame with motion", 0, 0.0f, 1, 0.5f, true, true},
        {"motion amount zero", 0, 0.0f, 1, 0.0f, true, false},
        {"effect without the motion controls", 0, 0.0f, 1, 1, false, false},
    };
    start();
    setInput(greyImage(8, 8, 100), 8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in_.scope = c.scope;
        in_.edgeSmooth = c.edgeSmooth;
        in_.motionMode = c.motionMode;
        in_.motion = c.motion;
        config_.motionControls = c.motionControls;
        frame();
        // The stage counts as stabilised when its effective input is no longer the host's own
        // texture.
        EXPECT_EQ(fields_.effectiveInput() != input_.Handle, c.stabilised);
    }
}

TEST_F(FieldMaskTest, StabilisationSmoothsAlphaFlickerAndPassesLargeChanges)
{
    start();
    in_.edgeSmooth = 0.8f;
    const auto alphaAfter = [&](int alpha) {
        setInput(uniformImage(8, 8, {static_cast<uint8_t>(alpha), 0, 0, static_cast<uint8_t>(alpha)}), 8, 8);
        frame();
        return readTexel(fields_.effectiveInput(), 4, 4);
    };
    // The first two frames are warm-up, so the copy passes the input alpha exactly.
    EXPECT_NEAR(alphaAfter(102)[3], 102 / 255.0f, 1e-6f);
    EXPECT_NEAR(alphaAfter(153)[3], 153 / 255.0f, 1e-6f) << "warm-up passes the input alpha";
    // From 153 back to 102 is a change of 0.2, small enough to blend; the expected 129/255 allows
    // 1.5 levels of rounding.
    const Texel blended = alphaAfter(102);  // a change of 0.2 blends from the third frame
    EXPECT_NEAR(blended[3], 129 / 255.0f, 1.5f / 255.0f);
    // Red equals alpha in the input, so the blend must keep the two equal.
    EXPECT_NEAR(blended[0], blended[3], 1.5f / 255.0f) << "straight red stays 1";
    // The mask smoothing of 0.6 towards the stabilised 129/255 (towards the host's 0.4 it would be 0.449).
    EXPECT_NEAR(maskAtCentre(fields_)[0], 0.570f, 3e-3f) << "the mask reads the stabilised copy";
    EXPECT_NEAR(alphaAfter(255)[3], 1.0f, 1e-6f) << "a change of 0.45 or more passes at once";
}

TEST_F(FieldMaskTest, StabilisedCopyCoversTheStorageAtTheScaledSizeLimit)
{
    struct Case {
        float renderScale;
        int scaledW, scaledH;
        int w, h;
    };
    // At scale 1 the scaled size of 64 x 36 gives a 64 x 32 copy, the size of the storage; at 0.5
    // the copy is 32 x 18.
    const Case cases[] = {{1.0f, 64, 36, 64, 32}, {0.5f, 32, 18, 32, 18}};
    start();
    in_.edgeSmooth = 0.8f;
    // A grey ramp of 4 levels a texel across a 40 x 20 image in a 64 x 32 storage.
    constexpr int kImageW = 40, kStorageW = 64;
    std::vector<uint8_t> ramp = greyImage(kImageW, 20, 0);
    for (size_t i = 0; i < ramp.size(); i += 4)
        std::fill_n(&ramp[i], 3, static_cast<uint8_t>(40 + 4 * (i / 4 % kImageW)));
    setInput(ramp, kImageW, 20, kStorageW, 32);
    // Linear filtering makes a copy texel that falls between ramp texels read an interpolated
    // level.
    glBindTexture(GL_TEXTURE_2D, input_.Handle);  // filtered, as hosts hand inputs over
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderScale);
        in_.renderScale = c.renderScale;
        in_.scaledWidth = c.scaledW;
        in_.scaledHeight = c.scaledH;
        frame();
        const fields::FieldSize size = textureSize(fields_.effectiveInput());
        EXPECT_EQ(size.width, c.w);
        EXPECT_EQ(size.height, c.h);
        // 118 = 40 + 4 x 19.5, the ramp at the middle of the 40-texel image rather than the middle
        // of the storage.
        EXPECT_NEAR(maskAtCentre(fields_)[3], 118 / 255.0f, 2e-3f) << "addressed like the host texture";
        // Each texel holds the ramp filtered at its centre, kept half a texel inside the image;
        // beyond the image it repeats the image's last texel.
        const int lastInside = static_cast<int>(std::ceil(static_cast<double>(kImageW) * c.w / kStorageW)) - 1;
        for (int x = 0; x < c.w; ++x) {
            // Maps the copy texel's centre into storage texels. With a width of 32, texel 19 gives
            // 19.5 / 32 x 64 - 0.5 = 38.5, so 40 + 4 x 38.5 = 194.
            const double centre = (std::min(x, lastInside) + 0.5) / c.w * kStorageW - 0.5;
            const double expected = (40 + 4 * std::clamp(centre, 0.0, kImageW - 1.0)) / 255;
            EXPECT_NEAR(readTexel(fields_.effectiveInput(), x, 5)[0], expected, 1.5 / 255) << "texel " << x;
        }
    }
}

TEST_F(FieldMaskTest, StageLeavesUnitZeroActiveAndNothingBound)
{
    start();
    in_.edgeSmooth = 0.8f;
    in_.motionMode = 1.0f;
    inertiaPre_ = true;
    setInput(greyImage(8, 8, 100), 8, 8);
    // The caller's draw framebuffer is recorded so that the check below needs it restored, not
    // just unbound.
    GLint framebufferBefore = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebufferBefore);
    frames(3);
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    // Units 0 to 4 are each checked for a 2D texture left bound.
    for (int unit = 0; unit < 5; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        EXPECT_EQ(value, 0) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, framebufferBefore);
    // The history exists, so the three frames also went through the motion path this check covers.
    EXPECT_NE(fields_.revealField(), 0u);
}

}  // namespace
}  // namespace fieldtest
