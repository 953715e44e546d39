// The host library's own pieces that need no plugin: --set parsing, the built-in clip, the PAM
// frame files, numbered output names, and files that ffmpeg reads and writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "media/FfmpegSource.h"
#include "media/FrameSink.h"
#include "media/GeneratedClip.h"
#include "media/PamFile.h"
#include "media/StillImage.h"
#include "plugin/ParamSettings.h"
#include "cli/Renderer.h"
#include "support/TempFolder.h"

namespace hosttest {
namespace {

// Three parameters: two standard 0..1 sliders, and an option with three labelled values. Hue
// copies Amount's type and range, and gets a display name that differs from its name.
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

// Names match regardless of case and surrounding spaces, by name or display name. Numbers may
// start with a dot. An option takes either its label or its value.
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
        // The parameter list is rebuilt for each case.
        ASSERT_TRUE(host::parseParamSetting(a.text, sampleParams(), &setting, &error)) << a.text << ": " << error;
        EXPECT_EQ(setting.index, a.index) << a.text;
        EXPECT_FLOAT_EQ(setting.value, a.value) << a.text;
    }
}

struct Rejected {
    const char* text;
    const char* messageNames;  // what the message must list
};

// Each case fails for one reason: no '=', an unknown name, a non-number or out-of-range number, or
// an option value that is neither a full label nor a listed value. In each case the message must
// list the valid choices for that failure.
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
        // The choices only need to appear somewhere in the error text.
        EXPECT_NE(error.find(r.messageNames), std::string::npos) << r.text << ": " << error;
    }
}

TEST(GeneratedClipTest, FramesArePremultipliedKeyedAndMoving)
{
    const host::Image a = host::GeneratedClip::render(160, 90, 0.5);
    // Two frames half a second apart must differ, which shows the clip moves.
    const host::Image b = host::GeneratedClip::render(160, 90, 1.0);
    int transparent = 0, opaque = 0, partial = 0, overbright = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        const uint8_t alpha = a.pixels[i + 3];
        transparent += alpha == 0;
        opaque += alpha == 255;
        partial += alpha > 0 && alpha < 255;
        // Premultiplied colour can never exceed alpha, so any channel above it counts as
        // overbright.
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
    // The loop below checks the 32 by 18 frame size and the count of 5 frames.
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
    // Equal bytes mean the PAM write and read lose nothing, including alpha.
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
    // A %d or %04d in the pattern is filled in. Without one, _%04d goes before the extension. The
    // dot in the folder a.b is not taken as the extension.
    for (const auto& c : cases)
        EXPECT_EQ(host::numberedPath(c.pattern, c.index), c.path);
}

// A name that begins with '-' names a file for ffmpeg and ffprobe, never an option: a still and a
// video written under such names, in the current folder, read back as written.
TEST(FfmpegFilesTest, NamesBeginningWithADashAreFiles)
{
    const zdtest::TempFolder temp("zd-dash");
    ASSERT_TRUE(temp.made());
    const std::filesystem::path before = std::filesystem::current_path();
    // The files are created in the current folder so the names reach ffmpeg starting with '-'. The
    // old folder is restored at the end.
    std::filesystem::current_path(temp.path());
    const host::Image frame = host::GeneratedClip::render(32, 24, 0.5);
    std::string error;

    EXPECT_TRUE(host::writeStillImage("-still.png", frame, false, &error)) << error;
    auto video = host::openSink("-clip.mkv", {32, 24, 30, host::Background::Checker}, &error);
    ASSERT_TRUE(video) << error;
    EXPECT_TRUE(video->write(frame) && video->write(frame));
    EXPECT_TRUE(video->finish(&error)) << error;

    for (const char* name : {"-still.png", "-clip.mkv"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(name));
        host::MediaProbe probe;
        ASSERT_TRUE(host::probeMedia(name, &probe, &error)) << error;
        EXPECT_EQ(probe.width, 32);
        EXPECT_EQ(probe.height, 24);
        auto source = host::FfmpegSource::open(name, probe, 32, 24, 30, 1, &error);
        host::Image read;
        ASSERT_TRUE(source && source->next(read)) << error;
        // An exact byte match means both the still and the video kept every pixel.
        EXPECT_EQ(read.pixels, frame.pixels) << "lossless both ways";
    }
    std::filesystem::current_path(before);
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
