// The block glitch as a host sees it: the built plugin driven through plugMain on small frames.
#include "HostTestSupport.h"

namespace hosttest {
namespace {

// Fills all w*h pixels, four bytes each in R, G, B, A order, with the values given; with alpha
// 255, as in every call here, the colour is already premultiplied.
host::Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    host::Image img(w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = &img.pixels[static_cast<size_t>(i) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    return img;
}

// Premultiplied detail: colour and alpha vary per pixel, some pixels transparent.
host::Image detailed(int w, int h)
{
    host::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            // Alpha is 0 wherever x + y is a multiple of 7 and otherwise runs from 96 up to 96 +
            // 159 = 255; each colour is scaled by a / 255 so it never exceeds alpha, e.g. x = 1, y
            // = 0 gives a = 101 and red 101 * 37 / 255 = 14.
            const int a = ((x + y) % 7 == 0) ? 0 : 96 + (x * 5 + y * 3) % 160;
            p[0] = static_cast<uint8_t>(a * ((x * 37) % 256) / 255);
            p[1] = static_cast<uint8_t>(a * ((y * 53) % 256) / 255);
            p[2] = static_cast<uint8_t>(a * (((x ^ y) * 29) % 256) / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    return img;
}

class ZedoDovo : public PluginTest {
protected:
    host::PluginInstance& make(int w, int h, std::initializer_list<NamedValue> settings)
    {
        // Settings are applied in the order listed; a name the plugin refuses fails the test, but
        // the remaining ones are still tried.
        instance_ = makeInstance(w, h);
        EXPECT_TRUE(instance_);
        for (const NamedValue& s : settings)
            EXPECT_TRUE(instance_->setParam(s.name, s.value)) << s.name;
        return *instance_;
    }

    host::Image frame(const host::Image& input, double time = 1.0)
    {
        host::Image out;
        // The time is set before each frame, so tests that depend on Rate can render one input at
        // chosen moments.
        instance_->setTime(time);
        EXPECT_TRUE(instance_->processFrame(input, &out));
        return out;
    }

    host::PluginInstance* instance_ = nullptr;
};

}  // namespace

TEST_F(ZedoDovo, AmountZeroReturnsTheInput)
{
    make(32, 32, {{"Amount", 0.0f}});
    const host::Image input = detailed(32, 32);
    EXPECT_LE(maxDifference(frame(input), input), 1);
}

TEST_F(ZedoDovo, MixZeroReturnsTheInputWithItsAlpha)
{
    make(32, 32, {{"Amount", 1.0f}, {"Mix", 0.0f}, {"Volume_3D", 1.0f}});
    const host::Image input = detailed(32, 32);
    // Mix 0 must cancel the effect even with Amount and Volume_3D at 1, alpha included.
    EXPECT_LE(maxDifference(frame(input), input), 1);
}

TEST_F(ZedoDovo, FullAmountWithoutSmearIsConstantOverEachEightPixelCell)
{
    make(32, 32, {{"Amount", 1.0f}, {"Smear", 0.0f}, {"Hue_Shift", 0.0f}});
    const host::Image out = frame(detailed(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Integer division rounds down to the cell's top-left pixel: x = 13 gives 13 / 8 * 8 =
            // 8.
            const uint8_t* cellCorner = out.pixel(x / 8 * 8, y / 8 * 8);
            const uint8_t* p = out.pixel(x, y);
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(p[c], cellCorner[c]) << "pixel " << x << "," << y << " channel " << c;
        }
}

TEST_F(ZedoDovo, NoHueShiftTurnsAGreyBlockSlightlyRed)
{
    make(16, 16, {{"Amount", 1.0f}, {"Hue_Shift", 0.0f}});
    const host::Image out = frame(solid(16, 16, 200, 200, 200, 255));
    const uint8_t* p = out.pixel(5, 9);
    // Red stays at 200 while green and blue drop to 160, that is 200 * 0.8.
    EXPECT_NEAR(p[0], 200, 1);
    EXPECT_NEAR(p[1], 160, 1);
    EXPECT_NEAR(p[2], 160, 1);
    EXPECT_EQ(p[3], 255);
}

TEST_F(ZedoDovo, RateZeroKeepsThePatternAndAPositiveRateChangesIt)
{
    const host::Image input = solid(48, 48, 220, 60, 30, 255);
    make(48, 48, {{"Amount", 0.5f}, {"Rate", 0.0f}, {"Hue_Shift", 1.0f}});
    const host::Image still = frame(input, 1.0);
    // With Rate 0 the pattern must not depend on time, so frames at 1.0 and 2.7 match exactly;
    // Hue_Shift 1 makes the corrupted blocks differ from the flat input by more than 10.
    EXPECT_EQ(maxDifference(frame(input, 2.7), still), 0);
    EXPECT_GT(maxDifference(still, input), 10) << "some blocks are corrupted";

    instance_->setParam("Rate", 10.0f);
    EXPECT_GT(maxDifference(frame(input, 1.0), frame(input, 1.15)), 10) << "a new tick, a new pattern";
}

TEST_F(ZedoDovo, BlockSizeFiveHundredthsGivesTwentyBlockRows)
{
    make(100, 100, {{"Amount", 1.0f}, {"Hue_Shift", 1.0f}, {"Smear", 0.0f}, {"Rate", 0.0f}});
    const host::Image out = frame(solid(100, 100, 230, 40, 40, 255));
    // Counts runs down column 50: it starts at 1, and a new run begins wherever the summed RGB
    // change between neighbouring rows exceeds 3.
    int runs = 1;
    for (int y = 1; y < 100; ++y) {
        const uint8_t* a = out.pixel(50, y - 1);
        const uint8_t* b = out.pixel(50, y);
        const bool changed = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 3;
        if (changed) {
            ++runs;
            EXPECT_EQ(y % 5, 0) << "a block edge every 5 pixels, not at row " << y;
        }
    }
    // Edges at rows 5, 10, ..., 95 give at most 19 changes, so 20 runs; two neighbouring blocks
    // may come out alike and hide an edge, hence the allowance down to 18.
    EXPECT_GE(runs, 18);
    EXPECT_LE(runs, 20);
}

// Instances share programs; each must still render with its own settings and fields.
// A fresh instance draws its first frames with the general program while the specialised forms
// arrive, a frame's step at a time; it says when they have all arrived, and what it draws then is
// what it drew before (within a step: the forms only leave out what the settings make a no-op).
TEST_F(ZedoDovo, SaysWhenItsProgramsHaveArrivedAndDrawsTheSameBeforeAndAfter)
{
    make(32, 32, {{"Amount", 1.0f}, {"Rate", 0.0f}});
    const host::Image input = detailed(32, 32);
    EXPECT_FALSE(instance_->programsSettled()) << "the specialised forms are built after initialise";
    const host::Image before = frame(input);
    // frames counts the frames drawn, the first included; 200 bounds the wait, and more than 1
    // shows at least one frame was drawn before the forms settled.
    int frames = 1;
    for (; !instance_->programsSettled() && frames < 200; ++frames)
        frame(input);
    EXPECT_TRUE(instance_->programsSettled()) << "after " << frames << " frames";
    EXPECT_GT(frames, 1);
    // Rate 0 keeps the pattern still, so only the change of program could make these two frames
    // differ.
    EXPECT_LE(maxDifference(before, frame(input)), 1);
}

TEST_F(ZedoDovo, InterleavedInstancesRenderAsEachWouldAlone)
{
    const host::Image input = detailed(32, 32);
    auto glitch = [&](host::PluginInstance& i) {
        for (const NamedValue& s : {NamedValue{"Amount", 1.0f}, NamedValue{"Rate", 0.0f}, NamedValue{"Hue_Shift", 1.0f}})
            EXPECT_TRUE(i.setParam(s.name, s.value));
    };
    auto frameAt = [&](host::PluginInstance& i, int f) {
        host::Image out;
        i.setTime(1.0 + f / 60.0);
        EXPECT_TRUE(i.processFrame(input, &out));
        return out;
    };
    // The reference comes from an instance rendering alone, released before the pair is made.
    host::PluginInstance* alone = makeInstance(32, 32);
    ASSERT_TRUE(alone);
    glitch(*alone);
    std::vector<host::Image> reference;
    for (int f = 0; f < 3; ++f)
        reference.push_back(frameAt(*alone, f));
    alone->release();

    host::PluginInstance* glitching = makeInstance(32, 32);
    host::PluginInstance* plain = makeInstance(32, 32);
    ASSERT_TRUE(glitching && plain);
    glitch(*glitching);
    ASSERT_TRUE(plain->setParam("Amount", 0.0f));
    // The two instances' frames alternate; the glitching one must match the reference exactly, the
    // plain one with Amount 0 must return the input within rounding.
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(maxDifference(frameAt(*glitching, f), reference[f]), 0) << "frame " << f;
        EXPECT_LE(maxDifference(frameAt(*plain, f), input), 1) << "frame " << f;
    }
}

}  // namespace hosttest
