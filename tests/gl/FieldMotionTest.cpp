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
    showGrey(100);
    showGrey(100);  // warm-up of the stage and the history
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(uniformImage(kSide, kSide, c.from));
        show(uniformImage(kSide, kSide, c.to));
        EXPECT_NEAR(historyAt(8, 8)[1], c.raw, 1e-6f);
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
        EXPECT_NEAR(historyAt(c.probe.x, c.probe.y)[1], c.raw, 1.0f / 255.0f);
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
    EXPECT_EQ(historyAt(8, 8)[1], 0.0f);
    showGrey(50);
    EXPECT_EQ(motionAtCentre()[1], 1.0f);
    EXPECT_EQ(historyAt(8, 8)[1], 1.0f);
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

}  // namespace
}  // namespace fieldtest
