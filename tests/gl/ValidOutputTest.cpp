// Whatever an effect and the framework's finishes compute, the host receives finite, valid
// premultiplied colour (0 <= rgb <= alpha <= 1), in 8-bit and in float framebuffers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "media/GeneratedClip.h"
#include "PipelineTestSupport.h"
#include "effects/DUZA_ZedoDovo.h"
#include "gpu/GLObjectCounts.h"
#include "support/GLTestSupport.h"

using namespace zdtest;

namespace {

constexpr int kW = 96, kH = 54;

using Settings = std::vector<std::pair<const char*, float>>;

// Sets the first parameter with this name and reports whether the set succeeded; an unknown name
// returns false, so a renamed parameter fails the test.
bool setByName(CFFGLPlugin& plugin, const std::string& name, float value)
{
    for (unsigned i = 0; i < plugin.GetNumParams(); ++i)
        if (plugin.GetParamRecord(i)->name == name)
            return plugin.SetFloatParameter(i, value) == ffgl::FF_SUCCESS;
    return false;
}

// The built-in walking figure, premultiplied, made partly transparent as a whole.
std::vector<uint8_t> translucentClipFrame(int i)
{
    // The clip time 1 + i / 30 matches the host time set for frame i.
    const host::Image image = host::flippedRows(host::GeneratedClip::render(kW, kH, 1.0 + i / 30.0));
    std::vector<uint8_t> px = image.pixels;
    // Scaling all four channels alike keeps rgb <= alpha; 255 becomes 153.
    for (uint8_t& v : px)
        v = static_cast<uint8_t>(v * 0.6);
    return px;
}

// Pixels that are not finite, valid premultiplied colour.
int invalidPixels(const std::vector<float>& px)
{
    int bad = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        const float a = px[i + 3];
        // NaN fails isfinite, so it counts as invalid along with out-of-range values.
        bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f;
        for (int c = 0; c < 3; ++c)
            ok = ok && std::isfinite(px[i + c]) && px[i + c] >= 0.0f && px[i + c] <= a;
        bad += !ok;
    }
    return bad;
}

int invalidPixels(const std::vector<uint8_t>& px)
{
    int bad = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        bad += std::max({px[i], px[i + 1], px[i + 2]}) > px[i + 3];
    return bad;
}

// Renders a moving clip through the plugin object into a host target of the given format and
// counts invalid pixels over all frames.
int invalidOverFrames(CFFGLPlugin& plugin, GLenum format, int frames)
{
    FFGLViewportStruct viewport{0, 0, kW, kH};
    // InitGL and DeInitGL happen on each call, so every case and format starts from a fresh
    // instance.
    EXPECT_EQ(plugin.InitGL(&viewport), ffgl::FF_SUCCESS);
    HostTarget target;
    EXPECT_TRUE(target.create(kW, kH, format));
    int bad = 0;
    for (int i = 0; i < frames; ++i) {
        HostInput input;
        input.create(translucentClipFrame(i), kW, kH);
        plugin.SetTime(1.0 + i / 30.0);
        EXPECT_EQ(processInto(plugin, input, target), ffgl::FF_SUCCESS);
        // The 8-bit target is read as bytes; float targets are read as floats so values out of
        // range or non-finite would show.
        bad += format == GL_RGBA8 ? invalidPixels(target.read()) : invalidPixels(target.readFloat());
        input.release();
    }
    plugin.DeInitGL();
    target.release();
    // Leaves the default framebuffer bound for the next case.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return bad;
}

const GLenum kFormats[] = {GL_RGBA8, GL_RGBA16F, GL_RGBA32F};

struct Case {
    const char* name;
    Settings settings;
};

const Case kCases[] = {
    {"StudioThreeDOnThePerson", {{"Studio_3D", 1.0f}, {"Scope", 1.0f}}},
    {"EverythingAtItsMaximumWithTheLumaKey",
     {{"Amount", 1.0f}, {"Block", 0.3f}, {"Rate", 10.0f}, {"Smear", 1.0f}, {"Hue_Shift", 1.0f},
      {"Volume_3D", 1.0f}, {"Mix", 1.0f}, {"Motion_Mode", 1.0f}, {"Motion", 1.0f}, {"Motion_Sens", 1.0f},
      {"Motion_Decay", 0.99f}, {"Studio_3D", 1.0f}, {"Edge_Smooth", 1.0f}, {"Inertia", 2.0f}, {"Scope", 1.0f},
      {"Mask_Source", 1.0f}}},
};

class ValidOutput : public testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void TearDown() override { EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "GL objects left behind"; }
};

// An effect that writes out-of-range and non-finite colour: the framework guards it.
class UnruledEffect : public FXBase {
public:
    explicit UnruledEffect(const std::string& body) { SetupFX(body, 1, 0, 2); }
};

}  // namespace

TEST_F(ValidOutput, ZedoDovoWithItsFinishesOnAMovingTranslucentBody)
{
    for (const Case& c : kCases)
        for (GLenum format : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(format));
            DUZA_ZedoDovo effect;
            for (const auto& [name, value] : c.settings)
                ASSERT_TRUE(setByName(effect, name, value)) << name;
            EXPECT_EQ(invalidOverFrames(effect, format, 6), 0);
        }
}

TEST_F(ValidOutput, TheFrameworkGuardsWhatAnEffectWrites)
{
    struct Written {
        const char* body;
        std::vector<float> expected;  // every pixel
    };
    // `time` is 0 in the first frame, so z is 0 without the compiler being able to fold it.
    const Written cases[] = {
        {"void main() { fragColor = vec4(2.0, -1.0, 0.25, 0.5); }", {0.5f, 0.0f, 0.25f, 0.5f}},
        {"void main() { fragColor = vec4(0.5, 0.2, 0.1, 3.0); }", {0.5f, 0.2f, 0.1f, 1.0f}},
        {"void main() { float z = time * 0.0; fragColor = vec4(z / z, 0.5, 0.5, 1.0); }", {0, 0, 0, 0}},
        {"void main() { float z = time * 0.0; fragColor = vec4(0.5, 0.5, 0.5, 1.0 / z); }", {0, 0, 0, 0}},
    };
    for (const Written& w : cases) {
        SCOPED_TRACE(w.body);
        UnruledEffect effect(w.body);
        FFGLViewportStruct viewport{0, 0, 8, 8};
        ASSERT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
        HostTarget target;
        HostInput input;
        ASSERT_TRUE(target.create(8, 8, GL_RGBA32F));
        input.create(rampImage(8, 8), 8, 8);
        ASSERT_EQ(processInto(effect, input, target), ffgl::FF_SUCCESS);
        const std::vector<float> px = target.readFloat();
        // Every pixel must match, since the bodies ignore the ramp input.
        for (size_t i = 0; i < px.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(px[i + c], w.expected[c], 1e-6f) << "pixel " << i / 4 << " channel " << c;
        effect.DeInitGL();
        input.release();
        target.release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}
