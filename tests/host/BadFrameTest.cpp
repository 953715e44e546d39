// One bad frame must not poison the show: a float input frame with NaN and infinite pixels among
// clean frames. The victim's output equals, frame by frame, that of a twin fed the same frame
// with those pixels zeroed, and both stay finite and valid premultiplied.
#include <cmath>
#include <limits>

#include "media/GeneratedClip.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

constexpr int kW = 64, kH = 36;
constexpr int kFrames = 14;
constexpr int kBadFrame = 5;

// A float copy of a premultiplied image, bottom row first, as GL stores it.
std::vector<float> floatPixels(const host::Image& image)
{
    std::vector<float> px(static_cast<size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 4; ++c)
                px[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4 + c] = image.pixel(x, y)[c] / 255.0f;
    return px;
}

// A band through the figure gets NaN, infinities or both; the twin gets zeros there.
void spoil(std::vector<float>& px, bool zeroInstead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int y = 10; y < 22; ++y)
        for (int x = 8; x < 56; ++x) {
            float* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            const float bad[3][4] = {{nan, 0.5f, 0.5f, 1.0f}, {0.2f, 0.2f, 0.2f, inf}, {-inf, nan, inf, nan}};
            for (int c = 0; c < 4; ++c)
                p[c] = zeroInstead ? 0.0f : bad[(x + y) % 3][c];
        }
}

class FloatInput {
public:
    FloatInput() { glGenTextures(1, &texture_); }
    ~FloatInput() { glDeleteTextures(1, &texture_); }
    FFGLTextureStruct upload(const std::vector<float>& px)
    {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kW, kH, 0, GL_RGBA, GL_FLOAT, px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        return {kW, kH, kW, kH, texture_};
    }

private:
    GLuint texture_ = 0;
};

const SettingsCase kCases[] = {
    {"Defaults", {}},
    {"PersonWithoutEdgeSmoothing", {{"Scope", 1.0f}, {"Edge_Smooth", 0.0f}, {"Studio_3D", 1.0f}, {"Volume_3D", 1.0f}}},
    {"MotionOnThePerson", {{"Motion_Mode", 1.0f}, {"Scope", 1.0f}, {"Amount", 0.6f}, {"Studio_3D", 1.0f}}},
};

class BadFrame : public PluginTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BadFrame, LeavesNoTraceBeyondWhatAZeroedFrameLeaves)
{
    host::PluginInstance* victim = makeInstance(kW, kH);
    host::PluginInstance* twin = makeInstance(kW, kH);
    ASSERT_TRUE(victim && twin);
    for (const NamedValue& s : GetParam().settings) {
        ASSERT_TRUE(victim->setParam(s.name, s.value));
        ASSERT_TRUE(twin->setParam(s.name, s.value));
    }
    FloatInput input;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<float> clean = floatPixels(host::GeneratedClip::render(kW, kH, 1.0 + i / 30.0));
        std::vector<float> spoiled = clean;
        if (i == kBadFrame) {
            spoil(spoiled, false);
            spoil(clean, true);
        }
        const double time = 1.0 + i / 30.0;
        ASSERT_TRUE(victim->setTime(time) && twin->setTime(time));
        ASSERT_TRUE(victim->process(input.upload(spoiled)));
        const host::Image victimOut = victim->readOutput();
        ASSERT_TRUE(twin->process(input.upload(clean)));
        const host::Image twinOut = twin->readOutput();
        ASSERT_EQ(maxDifference(victimOut, twinOut), 0) << "frame " << i;
        ASSERT_EQ(overbrightPixels(victimOut), 0) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, BadFrame, ::testing::ValuesIn(kCases), settingsCaseName);

}  // namespace
}  // namespace hosttest
