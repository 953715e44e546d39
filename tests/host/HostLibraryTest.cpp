// The host library's own pieces that need no plugin: --set parsing, the built-in clip, the PAM
// frame files and numbered output names.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/FrameSink.h"
#include "media/GeneratedClip.h"
#include "media/PamFile.h"
#include "plugin/ParamSettings.h"
#include "cli/Renderer.h"

namespace hosttest {
namespace {

std::vector<host::ParamInfo> sampleParams()
{
    host::ParamInfo amount;
    amount.index = 0;
    amount.name = "Amount";
    amount.type = ffgl::FF_TYPE_STANDARD;
    amount.minimum = 0;
    amount.maximum = 1;
    host::ParamInfo hue = amount;
    hue.index = 1;
    hue.name = "Hue_Shift";
    hue.displayName = "Hue Shift";
    host::ParamInfo material;
    material.index = 2;
    material.name = "Material";
    material.type = ffgl::FF_TYPE_OPTION;
    material.optionLabels = {"None", "Auto", "Gas Fire"};
    material.optionValues = {0, 1, 2};
    return {amount, hue, material};
}

struct Accepted {
    const char* text;
    FFUInt32 index;
    float value;
};

const Accepted kAccepted[] = {
    {"Amount=0.5", 0, 0.5f},     {" amount = 1 ", 0, 1.0f},     {"Amount=0", 0, 0.0f},
    {"Hue Shift=0.25", 1, 0.25f}, {"hue_shift=.75", 1, 0.75f},   {"Material=Gas Fire", 2, 2.0f},
    {"material=gas fire", 2, 2.0f}, {"Material=1", 2, 1.0f},
};

TEST(ParamSettingsTest, AcceptsNamesNumbersAndLabels)
{
    for (const Accepted& a : kAccepted) {
        host::ParamSetting setting;
        std::string error;
        ASSERT_TRUE(host::parseParamSetting(a.text, sampleParams(), &setting, &error)) << a.text << ": " << error;
        EXPECT_EQ(setting.index, a.index) << a.text;
        EXPECT_FLOAT_EQ(setting.value, a.value) << a.text;
    }
}

struct Rejected {
    const char* text;
    const char* messageNames;  // what the message must list
};

const Rejected kRejected[] = {
    {"Amount", "Name=value"},
    {"Nope=1", "Amount, Hue_Shift, Material"},
    {"Amount=2", "0 .. 1"},
    {"Amount=-0.1", "0 .. 1"},
    {"Amount=abc", "0 .. 1"},
    {"Amount=nan", "0 .. 1"},
    {"Amount=inf", "0 .. 1"},
    {"Material=Gas", "0 \"None\", 1 \"Auto\", 2 \"Gas Fire\""},
    {"Material=3", "2 \"Gas Fire\""},
    {"Material=1.5", "2 \"Gas Fire\""},
};

TEST(ParamSettingsTest, RejectsWithTheValidChoices)
{
    for (const Rejected& r : kRejected) {
        host::ParamSetting setting;
        std::string error;
        EXPECT_FALSE(host::parseParamSetting(r.text, sampleParams(), &setting, &error)) << r.text;
        EXPECT_NE(error.find(r.messageNames), std::string::npos) << r.text << ": " << error;
    }
}

TEST(GeneratedClipTest, FramesArePremultipliedKeyedAndMoving)
{
    const host::Image a = host::GeneratedClip::render(160, 90, 0.5);
    const host::Image b = host::GeneratedClip::render(160, 90, 1.0);
    int transparent = 0, opaque = 0, partial = 0, overbright = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        const uint8_t alpha = a.pixels[i + 3];
        transparent += alpha == 0;
        opaque += alpha == 255;
        partial += alpha > 0 && alpha < 255;
        overbright += std::max({a.pixels[i], a.pixels[i + 1], a.pixels[i + 2]}) > alpha;
    }
    EXPECT_EQ(overbright, 0);
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_GT(partial, 0);  // anti-aliased key edge and the shadow
    EXPECT_NE(a.pixels, b.pixels);
    EXPECT_EQ(host::GeneratedClip::render(160, 90, 0.5).pixels, a.pixels);  // deterministic
}

TEST(GeneratedClipTest, SourceYieldsItsFrameCount)
{
    host::GeneratedClip clip(32, 18, 30, 5);
    host::Image frame;
    int frames = 0;
    while (clip.next(frame)) {
        EXPECT_EQ(frame.width, 32);
        EXPECT_EQ(frame.height, 18);
        ++frames;
    }
    EXPECT_EQ(frames, 5);
}

TEST(PamFileTest, RoundTripKeepsEveryByte)
{
    host::Image image(7, 5);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string path = ::testing::TempDir() + "pam_round_trip.pam";
    std::string error;
    ASSERT_TRUE(host::writePam(path, image, &error)) << error;
    host::Image back;
    ASSERT_TRUE(host::readPam(path, &back, &error)) << error;
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(FrameSinkTest, NumberedPaths)
{
    const struct {
        const char* pattern;
        int index;
        const char* path;
    } cases[] = {
        {"out/f_%04d.png", 7, "out/f_0007.png"},
        {"out/f%d.pam", 12, "out/f12.pam"},
        {"out/frame.pam", 3, "out/frame_0003.pam"},
        {"out/a.b/frame.png", 0, "out/a.b/frame_0000.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::numberedPath(c.pattern, c.index), c.path);
}

TEST(RendererTest, BarPhaseFollowsTheTempo)
{
    const struct {
        double seconds;
        float bpm, phase;
    } cases[] = {{0, 120, 0}, {1, 120, 0.5f}, {2, 120, 0}, {2.5, 120, 0.25f}, {1, 60, 0.25f}, {3, 90, 0.125f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(host::barPhase(c.seconds, c.bpm), c.phase) << c.seconds << " s at " << c.bpm;
}

}  // namespace
}  // namespace hosttest
