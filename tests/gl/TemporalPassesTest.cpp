// The temporal passes on real GL, driven through an effect as the host drives it: echoes under a
// scripted host clock, state passes reading each other, the pre-pass feeding state and main pass,
// the bindings the main pass sees, the objects they cost and that everything goes at GL
// de-initialise. ZedoDovo switches none of them on and must get nothing of them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DUZA_EchoTrail.h"
#include "FieldTestSupport.h"
#include "PipelineTestSupport.h"
#include "effects/DUZA_ZedoDovo.h"
#include "fx/FXBase.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"
#include "support/GLTestSupport.h"

using namespace zdtest;

namespace {

// Passed as the last argument of SetupFX in setup().
constexpr int kMaskPresetFullFrame = 2;

// The unit a sampler of the program points at; -1 when the program does not use it.
GLint samplerValue(GLuint program, const char* name)
{
    // glGetUniformLocation gives -1 for a name the linked program does not use, so unit stays -1.
    // A sampler that is used but never set reads back as 0, which is why the ZedoDovo test looks
    // for values above 0.
    const GLint location = glGetUniformLocation(program, name);
    GLint unit = -1;
    if (location >= 0)
        glGetUniformiv(program, location, &unit);
    return unit;
}

// An effect that switches on what a test asks for, with a body that shows it.
class TemporalEffect : public FXBase {
public:
    using FXBase::EnableHistory;
    using FXBase::EnablePre;
    using FXBase::EnableState;

    // Effects name their echo interval parameter Delay.
    void addDelay(float seconds) { AddParam(ffglqs::ParamRange::Create("Delay", seconds, {0.0f, 1.0f})); }
    // Every test body goes through SetupFX with the two middle arguments 0.
    void setup(const std::string& body) { SetupFX(body, 0, 0, kMaskPresetFullFrame); }
    void setParam(const char* name, float value)
    {
        // Sets every parameter with a matching name; a name that matches none sets nothing and
        // reports nothing.
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (GetParamRecord(i)->name == name)
                SetFloatParameter(i, value);
    }

    // What the main pass had bound on the temporal units when it drew, and its sampler uniforms.
    void BeforeMainDraw() override
    {
        // Index i names the same pass in kUnits, kSamplers, bound and samplerUnit. The texture is
        // read from the unit itself, so it shows what the draw will sample rather than what the
        // effect meant to bind.
        for (size_t i = 0; i < std::size(kUnits); ++i) {
            GLint texture = 0;
            glActiveTexture(GL_TEXTURE0 + kUnits[i]);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
            bound[i] = static_cast<GLuint>(texture);
            samplerUnit[i] = samplerValue(GetMainProgram(), kSamplers[i]);
        }
        glActiveTexture(GL_TEXTURE1);
    }

    // Pre target on 4, state on 8, echoTex0..echoTex3 on 9..12.
    static constexpr GLuint kUnits[] = {4, 8, 9, 10, 11, 12};
    static constexpr const char* kSamplers[] = {"preTex", "stateTex", "echoTex0", "echoTex1", "echoTex2", "echoTex3"};
    // Zero until BeforeMainDraw runs, so a frame with no main draw leaves them 0.
    GLuint bound[6] = {};
    GLint samplerUnit[6] = {};
};

// Gives fxPre and fxState bodies to tests that switch on the pre-pass or the state pass. The
// failing-variant test shows that a missing fxState makes InitGL fail. Each state cell moves
// halfway towards the pre value every frame.
constexpr const char* kVariantBodies = "vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\n"
                                       "vec4 fxState(vec2 p) { return stateAt(p) * 0.5 + preAt(p) * 0.5; }\n";

// Drives one effect frame by frame: a host framebuffer of the viewport size, an input of one
// colour per frame, the host time set before each frame.
class Host {
public:
    // The target is created even when InitGL fails; initialised() lets the test stop before
    // drawing.
    Host(FXBase& effect, int width, int height) : effect_(effect), width_(width), height_(height)
    {
        FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
        // Kept so that the destructor de-initialises only an instance that initialised.
        initialised_ = effect_.InitGL(&viewport) == ffgl::FF_SUCCESS;
        target_.create(width, height);
    }
    ~Host()
    {
        // Runs when the Host leaves scope, and that is before TearDown. So every test that keeps
        // its Host local meets the all-released checks with the effect de-initialised.
        target_.release();
        if (initialised_)
            effect_.DeInitGL();
    }
    bool initialised() const { return initialised_; }

    // One frame of a uniform grey input (level 0..255) at host time t; the output, bottom row first.
    std::vector<uint8_t> frame(double t, int level, int viewportWidth = -1, int viewportHeight = -1)
    {
        // The cast wraps levels above 255.
        const auto v = static_cast<uint8_t>(level);
        // The input is always 8 x 8 and uniform, so every pixel of any viewport samples the same
        // colour.
        return frame(t, fieldtest::uniformImage(8, 8, {v, v, v, 255}), 8, 8, viewportWidth, viewportHeight);
    }
    std::vector<uint8_t> frame(double t, const std::vector<uint8_t>& rgba, int w, int h, int viewportWidth = -1,
                               int viewportHeight = -1)
    {
        // A new input texture each frame, released before reading, so nothing of it outlives the
        // frame.
        HostInput input;
        input.create(rgba, w, h);
        // The host clock is set before the frame is processed; the temporal passes read their time
        // from it.
        effect_.SetTime(t);
        // EXPECT rather than ASSERT, so a failed frame still returns the target's pixels and the
        // script goes on.
        EXPECT_EQ(processInto(effect_, input, target_, 0, 0, viewportWidth, viewportHeight), ffgl::FF_SUCCESS);
        input.release();
        return target_.read();
    }
    // Rows are indexed by the host width, not the viewport width. A 16-wide viewport inside the
    // 32-wide host therefore fills columns 0..15 of each row.
    uint8_t red(const std::vector<uint8_t>& px, int x, int y) const { return px[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const uint8_t* pixel(const std::vector<uint8_t>& px, int x, int y) const
    {
        return &px[(static_cast<size_t>(y) * width_ + x) * 4];
    }

private:
    FXBase& effect_;
    int width_, height_;
    bool initialised_ = false;
    HostTarget target_;
};

class TemporalPasses : public testing::Test {
protected:
    // Each test starts drawing with the default framebuffer bound.
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void TearDown() override
    {
        // Also proves that every program cache entry and pooled target went back at DeInitGL, not
        // only the GL names.
        EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "GL objects left behind";
        EXPECT_EQ(ffglex::ProgramCache::entryCount(), 0u);
        EXPECT_EQ(ffglex::TargetPool::size(), 0u);
    }
};

// Echo i's input level in red (quarters of the picture, left to right: echoTex0 .. echoTex3),
// its age in green (units of 1/128 s) and echoCount in blue.
constexpr const char* kEchoProbe =
    "void main() {\n"
    "    int i = int(i_uv.x / maxUV.x * 4.0);\n"
    "    fragColor = vec4(echoAt(i, vec2(0.5)).r, echoAge[i] * 128.0 / 255.0, float(echoCount) / 255.0, 1.0);\n"
    "}\n";

// One frame of the echo script: the host time, the input grey, and what each of the four echo
// samplers must show.
struct EchoStep {
    double time;
    int level;             // the input this frame
    int shown[4];          // what echoTex0 .. echoTex3 show
    // In seconds; the probe writes age * 128 into green, so 0.125 s reads as 16.
    double ages[4];
    // Default 16 puts the viewport in the left half of the 32-wide host.
    int viewportWidth = 16;
};

}  // namespace

TEST_F(TemporalPasses, EchoesShowPastFramesNewestFirstUnderAScriptedHostClock)
{
    TemporalEffect effect;
    // Three echoes; the script shows captures 0.125 s apart (none at 0.0625, one at 0.125). The 16
    // x 8 history size checked at the end goes with the 0.5.
    effect.EnableHistory(3, {0.5f, 0.125f});
    effect.setup(kEchoProbe);
    Host host(effect, 32, 8);
    ASSERT_TRUE(host.initialised());
    // Each capture shifts the echoes: at 0.25 echo 0 takes 40, echo 1 keeps 30 and echo 2 keeps 10
    // with age 0.25. With three echoes, echoTex3 shows the same as echoTex2. Resets write the
    // current input into every echo with age 0.
    const EchoStep script[] = {
        {0.0, 10, {10, 10, 10, 10}, {0, 0, 0, 0}},  // the first frame writes all three
        {0.0625, 20, {10, 10, 10, 10}, {0.0625, 0.0625, 0.0625, 0.0625}},
        {0.125, 30, {30, 10, 10, 10}, {0, 0.125, 0.125, 0.125}},  // echo 0 rewritten: the newest
        {0.25, 40, {40, 30, 10, 10}, {0, 0.125, 0.25, 0.25}},
        {0.375, 50, {50, 40, 30, 30}, {0, 0.125, 0.25, 0.25}},    // echoTex3 repeats the oldest
        {0.375, 60, {50, 40, 30, 30}, {0, 0.125, 0.25, 0.25}},    // a clock that stands still
        {0.375, 70, {50, 40, 30, 30}, {0, 0.125, 0.25, 0.25}},
        {0.375, 80, {80, 80, 80, 80}, {0, 0, 0, 0}, 32},  // a new viewport size: a new ring, reset
        {2.5, 90, {90, 90, 90, 90}, {0, 0, 0, 0}, 32},    // a jump of more than 1.5 s: reset
        {2.0, 100, {100, 100, 100, 100}, {0, 0, 0, 0}, 32},  // the clock went back: reset
    };
    for (const EchoStep& s : script) {
        SCOPED_TRACE(testing::Message() << "t = " << s.time << ", input " << s.level);
        const auto px = host.frame(s.time, s.level, s.viewportWidth, 8);
        for (int i = 0; i < 4; ++i) {
            // The centre of quarter i. With width 16 that is x = 2, 6, 10, 14; with 32 it is 4,
            // 12, 20, 28.
            const int x = (2 * i + 1) * s.viewportWidth / 8;
            EXPECT_EQ(host.red(px, x, 4), s.shown[i]) << "echoTex" << i;
            // The tolerance of 1 covers rounding age * 128 / 255 into a byte and back.
            EXPECT_NEAR(host.pixel(px, x, 4)[1], s.ages[i] * 128.0, 1.0) << "echoAge " << i;
            // echoCount stays 3 even though four samplers exist.
            EXPECT_EQ(host.pixel(px, x, 4)[2], 3) << "echoCount";
        }
    }
    // The final frames use a 32 x 8 viewport: half of 32 is 16, and half of 8 is 4, which is
    // raised to 8.
    EXPECT_EQ(effect.Temporal().history().size().width, 16) << "half the 32 x 8 viewport, at least 8";
    EXPECT_EQ(effect.Temporal().history().size().height, 8);
}

TEST_F(TemporalPasses, TheDelayParameterSetsTheCaptureInterval)
{
    struct Case {
        float delay;
        double second;  // host time of the second frame
        bool captured;
        bool delayAfterSetup;  // the order of AddParam and SetupFX does not matter
    };
    // Delay 0.5 captures at 0.5 but not at 0.25. Delay 0 does not capture at 1/64 s but does at
    // 1/32 s, bracketing the 0.02 s minimum.
    const Case cases[] = {
        {0.5f, 0.25, false, false}, {0.5f, 0.5, true, false},
        {0.0f, 0.015625, false, false},  // Delay 0 still waits 0.02 s
        {0.0f, 0.03125, true, false},
        {0.5f, 0.25, false, true},       {0.0f, 0.03125, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Delay " << c.delay << ", second frame at " << c.second
                                        << (c.delayAfterSetup ? ", added after SetupFX" : ""));
        TemporalEffect effect;
        // A configured interval of 10 s would capture nothing in these cases, so any capture shows
        // the Delay parameter was used.
        effect.EnableHistory(2, {0.5f, 10.0f});  // the parameter wins over the configured interval
        if (!c.delayAfterSetup)
            effect.addDelay(c.delay);
        effect.setup(kEchoProbe);
        if (c.delayAfterSetup)
            effect.addDelay(c.delay);
        Host host(effect, 16, 8);
        ASSERT_TRUE(host.initialised());
        // The first frame writes every echo with 10; red at x = 2 reads echoTex0.
        host.frame(0.0, 10);
        const auto px = host.frame(c.second, 20);
        EXPECT_EQ(host.red(px, 2, 4), c.captured ? 20 : 10);
    }
}

TEST_F(TemporalPasses, StatePassesReadEachOtherAndTheMainPassReadsTheLast)
{
    // Each pass adds 1 to r, writes its stateIter to g, and appends it as a base-4 digit to b: the
    // order of the digits proves that pass i read pass i - 1 of the same frame.
    TemporalEffect effect;
    // Three state passes per frame, as the script's r = 3 and last stateIter = 2 show.
    effect.EnableState({1.0f, 3});
    effect.setup("vec4 fxState(vec2 p) {\n"
                 "    vec4 s = stateCell(p);\n"
                 "    return vec4(s.r + 1.0, float(stateIter), s.b * 4.0 + float(stateIter + 1), 1.0);\n"
                 "}\n"
                 "void main() { vec4 s = stateCell(i_uv / maxUV); fragColor = vec4(s.rgb / 255.0, stateDt * 15.0); }\n");
    Host host(effect, 16, 8);
    ASSERT_TRUE(host.initialised());
    struct Step {
        double time;
        int r, g, b;
        double stateDt;
    };
    // From a cleared cell, b goes 0*4+1 = 1, then 1*4+2 = 6, then 6*4+3 = 27, and r counts 3. The
    // next frame carries on from r = 3 to r = 6. Gaps over 1 s and a clock that went back start
    // again from cleared cells.
    const Step script[] = {
        {1.0, 3, 2, 27, 1.0 / 60.0},            // the first frame starts from a cleared pair
        {1.0, 6, 2, -1, 1.0 / 240.0},           // a clock that stands still: 1/240 s
        {3.5, 3, 2, 27, 1.0 / 60.0},            // a gap of more than 1 s clears the memory
        {3.5 + 1.0 / 32.0, 6, 2, -1, 1.0 / 32.0},
        {3.0, 3, 2, 27, 1.0 / 60.0},            // the clock went back
    };
    for (const Step& s : script) {
        SCOPED_TRACE(testing::Message() << "t = " << s.time);
        const auto px = host.frame(s.time, 128);
        const uint8_t* p = host.pixel(px, 5, 3);
        EXPECT_EQ(p[0], s.r) << "passes so far";
        EXPECT_EQ(p[1], s.g) << "the main pass reads the last pass";
        // On the carried-over frames b grows past 255 (27*4+1 = 109, then 438, then 1755), so it
        // is marked -1 and not checked.
        if (s.b == 27)
            EXPECT_EQ(p[2], 27) << "passes 0, 1, 2 in turn, each reading the one before";
        // Alpha carries stateDt * 15; for example 1/60 s gives 63.75 and 1/32 s gives 119.5.
        EXPECT_NEAR(p[3], s.stateDt * 15.0 * 255.0, 1.0) << "stateDt";
        EXPECT_NEAR(effect.Temporal().state().stateDt(), s.stateDt, 1e-6);
    }
    EXPECT_EQ(effect.Temporal().state().size().width, 16);
}

TEST_F(TemporalPasses, AFixedPrePassIsAnExactFloatTargetThatStateAndMainPassRead)
{
    TemporalEffect effect;
    // A fixed 96 x 1 target, independent of the 16 x 8 viewport.
    effect.EnablePre({0.5f, 1036800.0, 96, 1});
    effect.EnableState({1.0f, 1});
    effect.setup("vec4 fxPre(vec2 p) { return vec4(p.x * 1000.0, -5.0, 70000.0, 1.0); }\n"
                 "vec4 fxState(vec2 p) { return vec4(preCell(p).r * 0.001, 0.0, 0.0, 1.0); }\n"
                 "void main() {\n"
                 "    vec2 uv = i_uv / maxUV;\n"
                 "    fragColor = vec4(preCell(uv).r * 0.001, stateCell(uv).r, preTexel.x * 96.0, 1.0);\n"
                 "}\n");
    Host host(effect, 16, 8);
    ASSERT_TRUE(host.initialised());
    const auto px = host.frame(0.0, 128);

    const fx::PrePass& pre = effect.Temporal().pre();
    ASSERT_EQ(pre.size().width, 96);
    ASSERT_EQ(pre.size().height, 1);
    GLint format = 0;
    // Binding the texture to query its internal format, then unbinding, leaves unit bindings as
    // the frame left them.
    glBindTexture(GL_TEXTURE_2D, pre.texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(format, GL_RGBA32F);
    const fieldtest::Texel texel = fieldtest::readTexel(pre.texture(), 10, 0);
    // Texel 10 is drawn at its centre, x = 10.5 / 96, so it holds 1000 times that.
    EXPECT_FLOAT_EQ(texel[0], 10.5f / 96.0f * 1000.0f) << "one draw over every texel, at float precision";
    EXPECT_FLOAT_EQ(texel[1], -5.0f) << "negative values are kept";
    EXPECT_FLOAT_EQ(texel[2], 65000.0f) << "limited to 65000";

    for (int x : {0, 7, 15}) {
        SCOPED_TRACE(x);
        const uint8_t* p = host.pixel(px, x, 4);
        // Each of the 16 pixels covers 6 of the 96 texels, and its centre falls at texel
        // coordinate 6x + 3. preCell reads texel 6x + 3, whose centre is (6x + 3.5) / 96. For x =
        // 0 that gives 3.5 / 96 * 255 ≈ 9.3.
        const double expected = ((6 * x + 3) + 0.5) / 96.0 * 255.0;  // the pre texel under the pixel
        EXPECT_NEAR(p[0], expected, 1.0) << "main pass";
        EXPECT_NEAR(p[1], expected, 1.0) << "state pass";
        // preTexel.x * 96 = 1 for the 96-wide target, which is 255 as a byte.
        EXPECT_EQ(p[2], 255) << "preTexel";
    }
}

TEST_F(TemporalPasses, EveryPassGetsThePreTargetsRealTexelSize)
{
    // A fixed 96 x 4 target: preTexel = (1/96, 1/4) in the pre-pass itself (stored at float
    // precision), in the state pass (stored in half float) and in the main pass (scaled into 8 bits
    // well below saturation).
    TemporalEffect effect;
    // 96 x 4, so preTexel = (1/96, 1/4), unlike the 1/16 x 1/8 of the viewport.
    effect.EnablePre({0.5f, 1036800.0, 96, 4});
    effect.EnableState({1.0f, 1});
    effect.setup("vec4 fxPre(vec2 p) { return vec4(preTexel, 0.0, 1.0); }\n"
                 "vec4 fxState(vec2 p) { return vec4(preTexel, 0.0, 1.0); }\n"
                 "void main() { fragColor = vec4(preTexel.x * 24.0, preTexel.y * 2.0, 0.0, 1.0); }\n");
    Host host(effect, 16, 8);
    ASSERT_TRUE(host.initialised());
    const auto px = host.frame(0.0, 128);
    const fieldtest::Texel pre = fieldtest::readTexel(effect.Temporal().pre().texture(), 5, 2);
    EXPECT_FLOAT_EQ(pre[0], 1.0f / 96.0f) << "pre-pass";
    EXPECT_FLOAT_EQ(pre[1], 0.25f) << "pre-pass";
    const fieldtest::Texel state = fieldtest::readTexel(effect.Temporal().state().texture(), 5, 2);
    // Looser tolerances because the state target is read back from half float.
    EXPECT_NEAR(state[0], 1.0f / 96.0f, 1e-5f) << "state pass";
    EXPECT_NEAR(state[1], 0.25f, 1e-4f) << "state pass";
    // preTexel.x * 24 = 0.25 and preTexel.y * 2 = 0.5, giving 63.75 and 127.5 as bytes.
    EXPECT_NEAR(host.pixel(px, 5, 3)[0], 0.25 * 255.0, 1.0) << "main pass, x";
    EXPECT_NEAR(host.pixel(px, 5, 3)[1], 0.5 * 255.0, 1.0) << "main pass, y";
}

TEST_F(TemporalPasses, StateMemoryKeepsSignedValuesAndDropsWhatIsNotFinite)
{
    // Each frame the state adds -1.5 to r (so it holds -1.5, -3.0, ...), keeps a large negative
    // value in g, and writes NaN into b where x < 0.5 and 1/0 into a elsewhere.
    TemporalEffect effect;
    effect.EnableState({1.0f, 1});
    // zero is never set, and GLSL uniforms start at 0, so zero / zero and 1.0 / zero make NaN and
    // infinity at run time.
    effect.setup("uniform float zero;\n"
                 "vec4 fxState(vec2 p) {\n"
                 "    vec4 s = stateCell(p);\n"
                 "    float bad = zero / zero;\n"
                 "    return vec4(s.r - 1.5, -40000.0, p.x < 0.5 ? bad : 2.0, p.x < 0.5 ? 3.0 : 1.0 / zero);\n"
                 "}\n"
                 "void main() { fragColor = vec4(1.0); }\n");
    Host host(effect, 16, 8);
    ASSERT_TRUE(host.initialised());
    // Three frames, so r reads -1.5 three times over: -4.5.
    for (int frame = 0; frame < 3; ++frame)
        host.frame(frame / 60.0, 128);
    const GLuint state = effect.Temporal().state().texture();
    // Columns 2 and 13 of 16 lie at p.x ≈ 0.16 and 0.84, on either side of the 0.5 split.
    const fieldtest::Texel left = fieldtest::readTexel(state, 2, 4), right = fieldtest::readTexel(state, 13, 4);
    EXPECT_FLOAT_EQ(left[0], -4.5f) << "signed values carry from frame to frame";
    EXPECT_FLOAT_EQ(left[1], -40000.0f);
    EXPECT_EQ(left[2], 0.0f) << "NaN stored as 0";
    EXPECT_EQ(left[3], 3.0f);
    EXPECT_EQ(right[2], 2.0f);
    EXPECT_EQ(right[3], 0.0f) << "infinity stored as 0";
}

TEST_F(TemporalPasses, HistoryOfNoEchoesIsNoHistory)
{
    TemporalEffect effect;
    // The later call with 0 echoes replaces the earlier 2.
    effect.EnableHistory(2);
    effect.EnableHistory(0);
    effect.setup(kEchoProbe);
    EXPECT_EQ(effect.Temporal().settings().echoCount, 0);
    Host host(effect, 16, 8);
    ASSERT_TRUE(host.initialised());
    host.frame(0.0, 10);
    // Even after a frame, neither a copy program nor echo targets exist.
    EXPECT_FALSE(effect.Temporal().history().built() || effect.Temporal().history().ready());
}

TEST_F(TemporalPasses, ThePrePassFollowsTheRenderScaleInHalfFloat)
{
    TemporalEffect effect;
    effect.EnablePre();
    effect.setup(std::string(kVariantBodies) + "void main() { fragColor = preAt(i_uv / maxUV); }\n");
    // The parameter is set before InitGL; the pre target takes 64 x 32 scaled to 32 x 16.
    effect.setParam("Render_Scale", 3.0f);  // 50%
    Host host(effect, 64, 32);
    ASSERT_TRUE(host.initialised());
    host.frame(0.0, 128);
    EXPECT_EQ(effect.Temporal().pre().size().width, 32) << "the scaled size, all of its lines";
    EXPECT_EQ(effect.Temporal().pre().size().height, 16);
    EXPECT_EQ(effect.Temporal().pre().format(), static_cast<GLenum>(GL_RGBA16F));
    effect.setParam("Render_Scale", 1.0f);  // Full
    // Changing the scale between frames rebuilds the pre target at the new size on the next frame.
    host.frame(1.0 / 60.0, 128);
    EXPECT_EQ(effect.Temporal().pre().size().width, 64) << "recreated for the new size";
    EXPECT_EQ(effect.Temporal().pre().size().height, 32);
}

TEST_F(TemporalPasses, TheMainPassSeesEveryResultOnItsUnitAndTheHostGetsTheUnitsBackEmpty)
{
    TemporalEffect effect;
    effect.EnablePre();
    effect.EnableState();
    effect.EnableHistory(2);
    effect.setup(std::string(kVariantBodies) +
                 "void main() {\n"
                 "    fragColor = preAt(fxUV0) + stateAt(fxUV0);\n"
                 "    for (int i = 0; i < 4; ++i) fragColor += echoAt(i, fxUV0);\n"
                 "}\n");
    Host host(effect, 16, 8);
    ASSERT_TRUE(host.initialised());
    // Three frames at 0, 0.1 and 0.2 s with levels 0, 40 and 80 fill the pre, state and echo
    // targets before the bindings are compared.
    for (int frame = 0; frame < 3; ++frame)
        host.frame(frame * 0.1, 40 * frame);

    const fx::TemporalPasses& temporal = effect.Temporal();
    const GLuint expected[] = {temporal.pre().texture(),           temporal.state().texture(),
                               temporal.history().samplerTexture(0), temporal.history().samplerTexture(1),
                               temporal.history().samplerTexture(2), temporal.history().samplerTexture(3)};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(TemporalEffect::kSamplers[i]);
        // Every expected texture exists, so a match with 0 cannot pass by accident.
        EXPECT_NE(expected[i], 0u);
        EXPECT_EQ(effect.bound[i], expected[i]);
        EXPECT_EQ(effect.samplerUnit[i], static_cast<GLint>(TemporalEffect::kUnits[i]));
    }
    // Index 5 is echoTex3 and index 3 is echoTex1, the older of the two echoes.
    EXPECT_EQ(effect.bound[5], effect.bound[3]) << "with two echoes, echoTex2 and echoTex3 repeat the oldest";

    // Read after the whole frame: the host must get unit 0 active and empty temporal units,
    // whatever BeforeMainDraw left active.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (GLuint unit : TemporalEffect::kUnits) {
        GLint texture = -1;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        EXPECT_EQ(texture, 0) << "unit " << unit;
    }
    // Leaves unit 0 active for the next test.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(TemporalPasses, AllThreeCostThreeProgramsAndTheirTargetsAndGiveEverythingBackAtDeInitialise)
{
    const std::string body = std::string(kVariantBodies) + "void main() { fragColor = srcPM(i_uv / maxUV); }\n";
    // The counts are taken while the Host is still alive. The return value is built before the
    // Host's destructor runs DeInitGL, so the counts include everything the frame made.
    const auto liveAfterOneFrame = [&](const std::function<void(TemporalEffect&)>& enable) {
        TemporalEffect effect;
        enable(effect);
        effect.setup(body);
        Host host(effect, 16, 8);
        EXPECT_TRUE(host.initialised());
        host.frame(0.0, 100);
        return ffglex::liveGLObjects();
    };
    // The baseline holds the main program and the host's own objects, so the differences count
    // only the temporal passes.
    const ffglex::GLObjectCounts none = liveAfterOneFrame([](TemporalEffect&) {});
    const ffglex::GLObjectCounts all = liveAfterOneFrame([](TemporalEffect& e) {
        e.EnablePre();
        e.EnableState();
        e.EnableHistory(3);
    });
    EXPECT_EQ(all.programs - none.programs, 3) << "state, pre-pass, history copy";
    // The state pass takes two textures and two framebuffers; the pre target and each echo take
    // one of each.
    EXPECT_EQ(all.textures - none.textures, 1 + 2 + 3) << "pre target, state pair, three echoes";
    EXPECT_EQ(all.framebuffers - none.framebuffers, 1 + 2 + 3);
    EXPECT_EQ(all.shaders, none.shaders);
    // Both Hosts are gone by now, so every temporal object must have gone at their DeInitGL.
    EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "released at GL de-initialise";
}

TEST_F(TemporalPasses, GLDeInitialiseForgetsSizesAndClocksSoTheNextStartResets)
{
    TemporalEffect effect;
    effect.EnableHistory(2, {0.5f, 0.125f});
    effect.EnableState();
    effect.setup(std::string(kVariantBodies) + kEchoProbe);
    {
        Host host(effect, 16, 8);
        ASSERT_TRUE(host.initialised());
        host.frame(5.0, 10);
        // 0.125 s after the first frame, the configured interval, so a capture has happened and
        // the history is ready.
        host.frame(5.125, 20);
        EXPECT_TRUE(effect.Temporal().history().ready());
    }
    // After the Host's DeInitGL, no pass reports a ready target.
    EXPECT_FALSE(effect.Temporal().history().ready());
    EXPECT_FALSE(effect.Temporal().state().ready());
    EXPECT_FALSE(effect.Temporal().pre().ready());
    EXPECT_TRUE(ffglex::liveGLObjects().allZero());

    Host again(effect, 16, 8);
    ASSERT_TRUE(again.initialised());
    // Only 0.0625 s after the last capture, so the old clock would not capture. 30 in both echoes
    // shows that the new start wrote all of them.
    const auto px = again.frame(5.1875, 30);  // not due by the old clock: a fresh start writes all
    EXPECT_EQ(again.red(px, 2, 4), 30);
    EXPECT_EQ(again.red(px, 6, 4), 30);
    EXPECT_NEAR(effect.Temporal().state().stateDt(), 1.0 / 60.0, 1e-6) << "the state restarts too";
}

TEST_F(TemporalPasses, AFailingVariantFailsTheInstanceAndLeavesNothing)
{
    TemporalEffect effect;
    effect.EnableState();
    effect.setup("void main() { fragColor = vec4(1.0); }\n");  // no fxState
    // The shader compiler's message goes to stdout, so it is captured before InitGL.
    testing::internal::CaptureStdout();
    FFGLViewportStruct viewport{0, 0, 8, 8};
    EXPECT_EQ(effect.InitGL(&viewport), ffgl::FF_FAIL);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fragment Shader error: "), std::string::npos);
}

TEST_F(TemporalPasses, ZedoDovoGetsNoTemporalProgramsTargetsOrBindings)
{
    // Records, before each main draw, whether any temporal unit has a texture or any temporal
    // sampler points above unit 0.
    struct Watched : DUZA_ZedoDovo {
        void BeforeMainDraw() override
        {
            for (GLuint unit : {4u, 8u, 9u, 10u, 11u, 12u}) {
                GLint texture = 0;
                glActiveTexture(GL_TEXTURE0 + unit);
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
                anythingBound = anythingBound || texture != 0;
            }
            for (const char* sampler : {"preTex", "stateTex", "echoTex0", "echoTex1", "echoTex2", "echoTex3"})
                anySamplerSet = anySamplerSet || samplerValue(GetMainProgram(), sampler) > 0;
            glActiveTexture(GL_TEXTURE1);
            ++draws;
        }
        bool anythingBound = false, anySamplerSet = false;
        int draws = 0;
    } effect;
    {
        Host host(effect, 16, 8);
        ASSERT_TRUE(host.initialised());
        for (int frame = 0; frame < 3; ++frame)
            host.frame(frame * 0.2, 60 * frame);
        const fx::TemporalPasses& temporal = effect.Temporal();
        // Checked inside the scope, while the instance is still initialised.
        EXPECT_FALSE(temporal.pre().built() || temporal.state().built() || temporal.history().built()) << "programs";
        EXPECT_FALSE(temporal.pre().ready() || temporal.state().ready() || temporal.history().ready()) << "targets";
    }
    // Three draws show that the hook ran on every frame.
    EXPECT_EQ(effect.draws, 3);
    EXPECT_FALSE(effect.anythingBound) << "units 4, 8, 9-12";
    EXPECT_FALSE(effect.anySamplerSet);
}

TEST_F(TemporalPasses, TheExampleEffectReleasesEverythingAtDeInitialise)
{
    DUZA_EchoTrail effect;
    {
        Host host(effect, 32, 16);
        ASSERT_TRUE(host.initialised());
        // A disc of radius 4 on the 32 x 16 input; its centre moves 5 pixels per frame from x = 6.
        const auto disc = [](float x) { return fieldtest::discImage(32, 16, {{x, 8.0f, 4.0f}}); };
        for (int frame = 0; frame < 4; ++frame)
            host.frame(frame * 0.1, disc(6.0f + 5.0f * frame), 32, 16);
        const fx::TemporalPasses& temporal = effect.Temporal();
        EXPECT_TRUE(temporal.pre().ready() && temporal.state().ready() && temporal.history().ready());
        EXPECT_EQ(temporal.history().size().width, 16) << "the example keeps its targets at half size";
        EXPECT_EQ(temporal.state().size().width, 16);
    }
    EXPECT_TRUE(ffglex::liveGLObjects().allZero());
}
