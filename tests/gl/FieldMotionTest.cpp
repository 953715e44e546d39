#include "FieldTestSupport.h"

#include <algorithm>
#include <cmath>

namespace fieldtest {
namespace {

constexpr int kSide = 16;  // input picture; the history has its size

class FieldMotionTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        if (IsSkipped())
            return;
        in_.scope = 0.0f;
        start();
    }
    void switchMotionOn()
    {
        in_.motionMode = 1.0f;
        in_.motion = 1.0f;
    }
    void show(const std::vector<uint8_t>& picture)
    {
        setInput(picture, kSide, kSide);
        frame();
    }
    void showGrey(int level) { show(greyImage(kSide, kSide, level)); }
    Texel motionAtCentre() const { return readTexel(fields_.motionField(), 240, 135); }
    Texel historyAt(int x, int y) const { return readTexel(fields_.revealField(), x, y); }
};

TEST_F(FieldMotionTest, RawMotionThresholdsFollowTheSensitivity)
{
    struct Case {
        float sens;
        int change;  // grey levels
        float raw;
    };
    const Case cases[] = {
        {1.0f, 3, 0.0f},     {1.0f, 13, 1.0f},  // reacts fully from 0.05, not below 0.012
        {0.0f, 35, 0.0f},    {0.0f, 95, 1.0f},  // needs 0.37 for full response, nothing below 0.14
        {0.6f, 20, 0.0481f}, {0.6f, 40, 0.9108f},
    };
    showGrey(100);
    showGrey(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sens " << c.sens << ", change " << c.change);
        in_.motionSens = c.sens;
        showGrey(100);
        showGrey(100 + c.change);
        EXPECT_NEAR(motionAtCentre()[1], c.raw, 2e-3f);
        EXPECT_NEAR(motionAtCentre()[2], (100 + c.change) / 255.0f, 1e-3f) << "the frame's luma";
    }
}

TEST_F(FieldMotionTest, HistoryCountsLumaOrAlphaChangesFromTheThreshold)
{
    struct Case {
        const char* name;
        Colour8 from, to;
        float raw;
    };
    const Case cases[] = {
        {"luma change 0.0745", {100, 100, 100, 255}, {119, 119, 119, 255}, 1.0f},
        {"luma change 0.0706", {100, 100, 100, 255}, {118, 118, 118, 255}, 0.0f},
        {"alpha appears, 0.8 x 0.102", {0, 0, 0, 0}, {0, 0, 0, 26}, 1.0f},
        {"alpha appears, 0.8 x 0.090", {0, 0, 0, 0}, {0, 0, 0, 23}, 0.0f},
    };
    switchMotionOn();
    in_.motionSens = 0.6f;
    in_.motionDecay = 0.0f;  // the history keeps only its trail, which is then this frame's raw motion
    showGrey(100);
    showGrey(100);  // warm-up of the stage and the history
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(uniformImage(kSide, kSide, c.from));
        show(uniformImage(kSide, kSide, c.to));
        EXPECT_NEAR(historyAt(8, 8)[0], c.raw, 1e-6f);
    }
}

TEST_F(FieldMotionTest, TrailsFadeByTheDecayPerFrameAtAnyFrameRate)
{
    struct Case {
        double timeStep;
        float perFrame;
    };
    const Case cases[] = {{1 / 60.0, 0.9f}, {1 / 30.0, 0.81f}, {0.0, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeStep);
        fields_.release();
        start();
        switchMotionOn();
        in_.motionSens = 1.0f;
        in_.motionDecay = 0.9f;
        timeStep_ = c.timeStep;
        showGrey(100);
        showGrey(100);
        showGrey(200);
        EXPECT_NEAR(motionAtCentre()[0], 1.0f, 1e-3f);
        EXPECT_NEAR(historyAt(8, 8)[0], 1.0f, 1e-6f);
        float expected = 1.0f;
        for (int still = 1; still <= 3; ++still) {
            showGrey(200);
            expected *= c.perFrame;
            EXPECT_NEAR(motionAtCentre()[0], expected, 2e-3f) << still << " still frames";
            EXPECT_NEAR(historyAt(8, 8)[0], expected, 2.0f / 255.0f) << still << " still frames";
            EXPECT_EQ(motionAtCentre()[1], 0.0f);
        }
    }
}

// A picture whose left half is at grey level `left` and right half at `right`.
std::vector<uint8_t> splitImage(int left, int right)
{
    std::vector<uint8_t> picture = greyImage(kSide, kSide, right);
    for (int y = 0; y < kSide; ++y)
        std::fill_n(picture.begin() + y * kSide * 4, kSide / 2 * 4, static_cast<uint8_t>(left));
    for (size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 255;
    return picture;
}

// One still frame's update of a trail, worked out from the texture before it: each texel keeps
// decay x (centre weight x itself + side weight x each of four neighbours `reach` texels away,
// edges clamped). Returns the largest deviation and counts texels the spreading newly reached.
struct TrailCheck {
    float worst = 0.0f;
    int reached = 0;
};

TrailCheck checkStillFrameUpdate(const std::vector<float>& before, const std::vector<float>& after,
                                 fields::FieldSize size, int reach, float centre, float side, float decay)
{
    auto trail = [&](const std::vector<float>& t, int x, int y) {
        x = std::clamp(x, 0, size.width - 1);
        y = std::clamp(y, 0, size.height - 1);
        return t[(static_cast<size_t>(y) * size.width + x) * 4];
    };
    TrailCheck check;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const float around = trail(before, x + reach, y) + trail(before, x - reach, y) + trail(before, x, y + reach) +
                                 trail(before, x, y - reach);
            const float expected = (centre * trail(before, x, y) + side * around) * decay;
            check.worst = std::max(check.worst, std::fabs(trail(after, x, y) - expected));
            check.reached += trail(before, x, y) == 0.0f && trail(after, x, y) > 0.0f;
        }
    return check;
}

TEST_F(FieldMotionTest, TrailsSpreadToTheirNeighboursWhileTheyFade)
{
    switchMotionOn();
    in_.motionSens = 1.0f;
    in_.motionDecay = 0.9f;
    showGrey(100);
    showGrey(100);
    const std::vector<uint8_t> moved = splitImage(200, 100);
    show(moved);  // the left half moves once, then stands still
    for (int still = 1; still <= 2; ++still) {
        SCOPED_TRACE(testing::Message() << still << " still frames");
        const std::vector<float> fieldBefore = readTexture(fields_.motionField());
        const std::vector<float> historyBefore = readTexture(fields_.revealField());
        show(moved);
        // Motion field: mix(itself, mean of the four next texels, 0.5).
        const TrailCheck field = checkStillFrameUpdate(fieldBefore, readTexture(fields_.motionField()),
                                                       textureSize(fields_.motionField()), 1, 0.5f, 0.125f, 0.9f);
        EXPECT_LT(field.worst, 2e-3f) << "motion field";
        EXPECT_GT(field.reached, 0) << "the motion field's trail spreads";
        // History: half itself plus an eighth of each texel two away.
        const TrailCheck history = checkStillFrameUpdate(historyBefore, readTexture(fields_.revealField()),
                                                         textureSize(fields_.revealField()), 2, 0.5f, 0.125f, 0.9f);
        EXPECT_LE(history.worst, 1.0f / 255.0f + 1e-6f) << "motion history";
        EXPECT_GT(history.reached, 0) << "the history's trail spreads";
    }
}

TEST_F(FieldMotionTest, IsolatedChangedPixelsLeaveTheHistoryStill)
{
    struct Changed {
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Changed> pixels;
        Changed probe;
        float raw;  // at the probe
    };
    std::vector<Changed> block;
    for (int y = 6; y <= 8; ++y)
        for (int x = 6; x <= 8; ++x)
            block.push_back({x, y});
    const Case cases[] = {
        {"one pixel", {{3, 3}}, {3, 3}, 0.0f},
        {"two neighbours", {{4, 4}, {5, 4}}, {4, 4}, 0.0f},
        {"3x3 block centre", block, {7, 7}, 1.0f},
        {"3x3 block corner: four changed", block, {6, 6}, 0.648f},
    };
    switchMotionOn();
    in_.motionSens = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fields_.release();
        start();
        showGrey(100);
        showGrey(100);
        showGrey(100);
        std::vector<uint8_t> picture = greyImage(kSide, kSide, 100);
        for (const Changed& p : c.pixels)
            std::fill_n(picture.begin() + (p.y * kSide + p.x) * 4, 3, uint8_t{250});
        show(picture);
        // No trail before this frame: the history's trail is its raw motion.
        EXPECT_NEAR(historyAt(c.probe.x, c.probe.y)[0], c.raw, 1.0f / 255.0f);
        if (c.raw == 0.0f) {
            const std::vector<float> history = readTexture(fields_.revealField());
            float most = 0.0f;
            for (size_t i = 0; i < history.size(); i += 4)
                most = std::max(most, history[i]);
            EXPECT_EQ(most, 0.0f) << "no trail anywhere";
        }
    }
}

TEST_F(FieldMotionTest, FirstTwoFramesAfterCreationShowNoMotion)
{
    switchMotionOn();
    in_.motionSens = 1.0f;
    showGrey(50);
    showGrey(200);
    EXPECT_EQ(motionAtCentre()[0], 0.0f);
    EXPECT_EQ(motionAtCentre()[1], 0.0f);
    EXPECT_EQ(historyAt(8, 8)[0], 0.0f);
    showGrey(50);
    EXPECT_EQ(motionAtCentre()[1], 1.0f);
    EXPECT_EQ(historyAt(8, 8)[0], 1.0f);
}

TEST_F(FieldMotionTest, HistoryExistsOnlyOnceMotionIsSwitchedOn)
{
    in_.edgeSmooth = 0.0f;
    showGrey(100);
    EXPECT_EQ(fields_.revealField(), 0u);
    switchMotionOn();
    showGrey(100);
    EXPECT_NE(fields_.revealField(), 0u);
    const fields::FieldSize size = textureSize(fields_.revealField());
    EXPECT_EQ(size.width, kSide);
    EXPECT_EQ(size.height, kSide);
}

// With motion on, a new Render Scale or a new output size (the host's input following it) gives the
// stabilised copy and the motion history a new size; they must start again at that size, or the
// reveal and its trails land stretched over the new picture. After the change the stage must give
// exactly what a stage started at the new settings gives on the same moving frames.
TEST_F(FieldMotionTest, AfterARenderScaleOrSizeChangeTheCopyAndTheTrailsStartAgainAtTheNewSize)
{
    struct Setting {
        int width, height;  // output, and the input at it
        float renderScale;
    };
    struct Case {
        const char* name;
        Setting before, after;
    };
    const Case cases[] = {
        {"Render Scale Full to 50%", {32, 18, 1.0f}, {32, 18, 0.5f}},
        {"Render Scale 50% to Full", {32, 18, 0.5f}, {32, 18, 1.0f}},
        {"output grows", {32, 18, 1.0f}, {48, 28, 1.0f}},
        {"output shrinks", {48, 28, 1.0f}, {32, 18, 1.0f}},
    };
    constexpr int kFramesEach = 5;
    switchMotionOn();
    in_.edgeSmooth = 0.8f;
    const auto use = [this](const Setting& s, int frame) {
        const float x = 6.0f + 2.5f * frame;  // a disc sliding right at every frame
        setInput(discImage(s.width, s.height, {{x, s.height * 0.5f, 5.0f}}), s.width, s.height);
        in_.viewport[2] = s.width;
        in_.viewport[3] = s.height;
        in_.renderScale = s.renderScale;
        in_.scaledWidth = std::max(16, static_cast<int>(std::lround(s.width * s.renderScale)));
        in_.scaledHeight = std::max(16, static_cast<int>(std::lround(s.height * s.renderScale)));
        return fields::fieldSizeFor(static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fields_.release();
        start();
        for (int f = 0; f < kFramesEach; ++f) {
            ASSERT_TRUE(fields_.ensureTargets(use(c.before, f), config_));
            frame();
        }
        fields::AnalysisFields fresh;
        ASSERT_TRUE(fresh.buildLeadingPrograms(config_) && fresh.buildTrailingPrograms(config_));
        for (int f = kFramesEach; f < 2 * kFramesEach; ++f) {
            const fields::FieldSize fieldSize = use(c.after, f);
            ASSERT_TRUE(fields_.ensureTargets(fieldSize, config_) && fresh.ensureTargets(fieldSize, config_));
            fresh.run(in_, config_, inertiaPre_, quad_);
            frame();
            ASSERT_EQ(textureSize(fields_.effectiveInput()), textureSize(fresh.effectiveInput())) << "frame " << f;
            EXPECT_EQ(readTexture(fields_.effectiveInput()), readTexture(fresh.effectiveInput())) << "frame " << f;
            ASSERT_EQ(textureSize(fields_.revealField()), textureSize(fresh.revealField())) << "frame " << f;
            EXPECT_EQ(readTexture(fields_.revealField()), readTexture(fresh.revealField())) << "frame " << f;
        }
        const std::vector<float> history = readTexture(fields_.revealField());
        float trail = 0.0f;
        for (size_t i = 0; i < history.size(); i += 4)
            trail = std::max(trail, history[i]);
        EXPECT_GT(trail, 0.5f) << "the disc leaves a trail";
        fresh.release();
    }
}

}  // namespace
}  // namespace fieldtest
