// The EchoTrail example plugin, loaded and driven through plugMain like ZedoDovo: its own
// registration, output that depends on past frames the way its three temporal passes say, and the
// GL state a host gets back with all three running.
#include <cmath>
#include <string>
#include <vector>

#include "GLStateSupport.h"

namespace hosttest {
namespace {

constexpr int kWidth = 64, kHeight = 36;
constexpr float kRadius = 5.0f;
constexpr float kCentreY = 18.0f;
constexpr double kFrameStep = 1.0 / 30.0;
constexpr int kFrames = 18;  // 0.6 s
constexpr float kStart = 10.0f, kSpeed = 2.0f;  // pixels per frame
constexpr float kEnd = kStart + kSpeed * (kFrames - 1);

// An orange disc with anti-aliased coverage on transparency, premultiplied, top row first.
host::Image discAt(float cx)
{
    host::Image image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - kCentreY);
            const float a = std::clamp(kRadius - d + 0.5f, 0.0f, 1.0f);
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(std::lround(255 * a));
            p[1] = static_cast<uint8_t>(std::lround(128 * a));
            p[2] = 0;
            p[3] = static_cast<uint8_t>(std::lround(255 * a));
        }
    return image;
}

// Mean alpha (0..255) over columns [x0, x1) of the rows through the disc's centre.
double meanAlpha(const host::Image& image, int x0, int x1)
{
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(kCentreY) - 3; y <= static_cast<int>(kCentreY) + 3; ++y)
        for (int x = x0; x < x1; ++x, ++count)
            sum += image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
    return sum / count;
}

struct NamedSetting {
    const char* name;
    float value;
};

class EchoTrail : public ExamplePluginTest {
protected:
    // The last frame after the disc has moved from kStart to kEnd (or stood at kEnd all along), one
    // frame every kFrameStep of host time.
    host::Image lastFrame(bool moving, const std::vector<NamedSetting>& settings)
    {
        host::PluginInstance* instance = makeInstance(kWidth, kHeight);
        if (!instance)
            return {};
        EXPECT_TRUE(instance->setParam("Inertia", 0.0f));  // the body's drift is not under test here
        for (const NamedSetting& s : settings)
            EXPECT_TRUE(instance->setParam(s.name, s.value)) << s.name;
        host::Image output;
        for (int frame = 0; frame < kFrames; ++frame) {
            instance->setTime(frame * kFrameStep);
            const float x = moving ? kStart + kSpeed * frame : kEnd;
            if (!instance->processFrame(discAt(x), &output))
                return {};
        }
        return output;
    }
};

// Where the disc was a moment ago, clear of its current edge.
constexpr int kBehindFrom = static_cast<int>(kEnd - 28), kBehindTo = static_cast<int>(kEnd - kRadius - 3);
// Where it started.
constexpr int kStartFrom = static_cast<int>(kStart - 3), kStartTo = static_cast<int>(kStart + 3);

TEST_F(EchoTrail, RegistersAsItsOwnEffectWithADelay)
{
    const host::PluginInfo& info = plugin().info();
    EXPECT_EQ(info.name, "Rudo EchoTrail");
    EXPECT_EQ(info.id, "KQ37");
    EXPECT_EQ(info.type, ffgl::FF_EFFECT);
    EXPECT_TRUE(plugin().hasLogCallback());
    const std::vector<host::ParamInfo>& params = plugin().params();
    const char* const own[] = {"Delay", "Echoes", "Trail", "Glow", "Tint", "Mix"};
    ASSERT_GE(params.size(), std::size(own));
    for (size_t i = 0; i < std::size(own); ++i)
        EXPECT_EQ(params[i].name, own[i]);
    EXPECT_EQ(params.back().name, "Render_Scale") << "the framework's parameters follow";
    EXPECT_EQ(params[0].unit, "seconds") << "Delay";
    for (const host::ParamInfo& p : params)
        EXPECT_FALSE(p.help.empty()) << p.name;
}

TEST_F(EchoTrail, AMovingBodyLeavesEchoesAndATrailThatAStillOneDoesNot)
{
    const struct {
        const char* what;
        std::vector<NamedSetting> settings;
        bool leavesSomething;
    } cases[] = {
        {"echoes alone", {{"Trail", 0.0f}, {"Glow", 0.0f}}, true},
        {"trail alone", {{"Echoes", 0.0f}, {"Glow", 0.0f}, {"Trail", 1.0f}}, true},
        {"neither", {{"Echoes", 0.0f}, {"Trail", 0.0f}, {"Glow", 0.0f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const host::Image moved = lastFrame(true, c.settings);
        const host::Image stood = lastFrame(false, c.settings);
        ASSERT_FALSE(moved.empty() || stood.empty());
        const double behindMoved = meanAlpha(moved, kBehindFrom, kBehindTo);
        const double behindStood = meanAlpha(stood, kBehindFrom, kBehindTo);
        EXPECT_LT(behindStood, 1.0) << "nothing behind a body that never moved";
        if (c.leavesSomething)
            EXPECT_GT(behindMoved, 20.0) << "the path of the moving body shows";
        else
            EXPECT_LT(behindMoved, 1.0) << "with echoes and trail off the path stays empty";
        // Where the body is now, the picture is the same whichever way it came there.
        EXPECT_NEAR(meanAlpha(moved, static_cast<int>(kEnd) - 2, static_cast<int>(kEnd) + 2),
                    meanAlpha(stood, static_cast<int>(kEnd) - 2, static_cast<int>(kEnd) + 2), 2.0);
    }
}

TEST_F(EchoTrail, TheTrailTakesTheTintAndTheEchoesKeepTheBodysColour)
{
    const host::Image trail = lastFrame(true, {{"Echoes", 0.0f}, {"Glow", 0.0f}, {"Trail", 1.0f}, {"Tint", 0.6667f}});
    const host::Image echoes = lastFrame(true, {{"Trail", 0.0f}, {"Glow", 0.0f}, {"Tint", 0.6667f}});
    ASSERT_FALSE(trail.empty() || echoes.empty());
    const auto channelSum = [](const host::Image& image, int channel) {
        double sum = 0;
        for (int x = kBehindFrom; x < kBehindTo; ++x)
            sum += image.pixels[(static_cast<size_t>(kCentreY) * image.width + x) * 4 + channel];
        return sum;
    };
    EXPECT_GT(channelSum(trail, 2), channelSum(trail, 0)) << "a blue trail behind an orange body";
    EXPECT_GT(channelSum(echoes, 0), channelSum(echoes, 2)) << "orange echoes";
}

TEST_F(EchoTrail, DelaySetsHowFarBackTheEchoesReach)
{
    // Echoes alone. With Delay 1 s nothing is captured after the first frame within 0.6 s, so the
    // echoes still show the starting place; with 0.05 s they follow close behind.
    const host::Image slow = lastFrame(true, {{"Trail", 0.0f}, {"Glow", 0.0f}, {"Delay", 1.0f}});
    const host::Image fast = lastFrame(true, {{"Trail", 0.0f}, {"Glow", 0.0f}, {"Delay", 0.05f}});
    ASSERT_FALSE(slow.empty() || fast.empty());
    EXPECT_GT(meanAlpha(slow, kStartFrom, kStartTo), 60.0);
    EXPECT_LT(meanAlpha(fast, kStartFrom, kStartTo), 1.0);
    EXPECT_GT(meanAlpha(fast, kBehindFrom, kBehindTo), meanAlpha(slow, kBehindFrom, kBehindTo));
}

TEST_F(EchoTrail, GlowSurroundsTheBody)
{
    const host::Image glow = lastFrame(false, {{"Echoes", 0.0f}, {"Trail", 0.0f}, {"Glow", 1.0f}});
    const host::Image plain = lastFrame(false, {{"Echoes", 0.0f}, {"Trail", 0.0f}, {"Glow", 0.0f}});
    ASSERT_FALSE(glow.empty() || plain.empty());
    // Just outside the disc's right edge.
    const int edge = static_cast<int>(kEnd + kRadius);
    EXPECT_GT(meanAlpha(glow, edge, edge + 2), meanAlpha(plain, edge, edge + 2) + 5.0);
}

TEST_F(EchoTrail, InterleavedInstancesKeepTheirOwnMemory)
{
    // Two instances share the programs; each keeps its own echoes and trail.
    host::PluginInstance* moving = makeInstance(kWidth, kHeight);
    host::PluginInstance* still = makeInstance(kWidth, kHeight);
    ASSERT_TRUE(moving && still);
    host::Image movingOut, stillOut;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (host::PluginInstance* instance : {moving, still}) {
            instance->setTime(frame * kFrameStep);
            const bool isMoving = instance == moving;
            ASSERT_TRUE(instance->processFrame(discAt(isMoving ? kStart + kSpeed * frame : kEnd),
                                               isMoving ? &movingOut : &stillOut));
        }
    }
    EXPECT_GT(meanAlpha(movingOut, kBehindFrom, kBehindTo), 20.0);
    EXPECT_LT(meanAlpha(stillOut, kBehindFrom, kBehindTo), 1.0);
}

TEST_F(EchoTrail, AtMixZeroTheInputComesBackInPlace)
{
    // On moving input at the default Inertia, whose shift the trail and echoes follow. Without edge
    // smoothing the output is the input itself; with it, the key edge is the stabilised one, the
    // same with or without the shift.
    struct Case {
        const char* what;
        float edgeSmooth, inertia;
    };
    // A larger, faster body than the other tests': the spring then carries the effect a few
    // pixels away from it.
    constexpr int kSide = 96, kFramesHere = 12;
    const auto bodyAt = [](int frame) {
        host::Image image(kSide, kSide);
        const float cx = 20.0f + 4.0f * frame, cy = 48.0f, radius = 14.0f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float a = std::clamp(radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f, 0.0f, 1.0f);
                uint8_t* p = image.pixel(x, y);
                p[0] = static_cast<uint8_t>(std::lround(200 * a));
                p[1] = static_cast<uint8_t>(std::lround((80 + (x * 7 + y * 3) % 100) * a));
                p[2] = static_cast<uint8_t>(std::lround(60 * a));
                p[3] = static_cast<uint8_t>(std::lround(255 * a));
            }
        return image;
    };
    const auto run = [&](float edgeSmooth, float inertia, std::vector<host::Image>* inputs) {
        host::PluginInstance* instance = makeInstance(kSide, kSide);
        EXPECT_TRUE(instance && instance->setParam("Mix", 0.0f) && instance->setParam("Edge_Smooth", edgeSmooth) &&
                    instance->setParam("Inertia", inertia));
        std::vector<host::Image> outputs;
        for (int frame = 0; instance && frame < kFramesHere; ++frame) {
            instance->setTime(frame * kFrameStep);
            const host::Image input = bodyAt(frame);
            host::Image output;
            EXPECT_TRUE(instance->processFrame(input, &output));
            outputs.push_back(output);
            if (inputs)
                inputs->push_back(input);
        }
        return outputs;
    };
    std::vector<host::Image> inputs;
    const std::vector<host::Image> plain = run(0.0f, 1.0f, &inputs);
    const std::vector<host::Image> smoothed = run(0.8f, 1.0f, nullptr);
    const std::vector<host::Image> unshifted = run(0.8f, 0.0f, nullptr);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kFramesHere));
    for (int frame = 0; frame < kFramesHere; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_LE(maxDifference(plain[frame], inputs[frame]), 1);
        EXPECT_LE(maxDifference(smoothed[frame], unshifted[frame]), 1);
    }
}

TEST_F(EchoTrail, TheTrailFadesOnceTheBodyStandsStill)
{
    // The trail alone, Trail at its default: half-life 0.41 s. The disc moves for 0.6 s and then
    // stands still; what it left behind must go, at the rate the half-life gives.
    host::PluginInstance* instance = makeInstance(kWidth, kHeight);
    ASSERT_TRUE(instance);
    for (const NamedSetting& s : std::vector<NamedSetting>{{"Echoes", 0.0f}, {"Glow", 0.0f}, {"Inertia", 0.0f}})
        ASSERT_TRUE(instance->setParam(s.name, s.value)) << s.name;
    constexpr double kStep = 1.0 / 15.0;  // the longest step the state passes take as it is
    host::Image output;
    double t = 0.0;
    const auto runUntil = [&](double end, float x) {
        for (; t < end - 1e-9; t += kStep) {
            instance->setTime(t);
            ASSERT_TRUE(instance->processFrame(discAt(x), &output));
        }
    };
    for (int frame = 0; frame < 9; ++frame)
        runUntil(t + kStep, kStart + 4.0f * frame);  // 2 pixels per 1/30 s, as above
    const float still = kStart + 4.0f * 8;
    const int behindFrom = static_cast<int>(kStart), behindTo = static_cast<int>(still - kRadius - 3);
    const double atStop = meanAlpha(output, behindFrom, behindTo);
    runUntil(t + 0.4, still);
    const double afterHalfLife = meanAlpha(output, behindFrom, behindTo);
    runUntil(t + 1.6, still);
    const double afterTwoSeconds = meanAlpha(output, behindFrom, behindTo);
    EXPECT_GT(atStop, 20.0) << "a trail to fade";
    EXPECT_NEAR(afterHalfLife / atStop, 0.5, 0.15) << "about half after one half-life";
    EXPECT_LT(afterTwoSeconds, 0.1 * atStop) << "nearly gone after five half-lives";
}

using EchoTrailGLState = HostStateTest<kExamplePath>;

TEST_F(EchoTrailGLState, AllThreePassesHandTheHostItsStateBack)
{
    for (float renderScale : {0.0f, 3.0f}) {  // Auto (full size here) and 50%
        SCOPED_TRACE(renderScale);
        host::PluginInstance* instance = makeInstance(32, 24);
        ASSERT_TRUE(instance);
        ASSERT_TRUE(instance->setParam("Render_Scale", renderScale));
        ASSERT_TRUE(instance->uploadInput(translucentImage(32, 24)));
        // The first frame makes every target; later ones capture an echo now and then.
        for (int frame = 0; frame < 4; ++frame) {
            instance->setTime(frame * 0.1);
            bindHostState(instance->hostFramebuffer(), 32, 24);
            const Snapshot before = Snapshot::take();
            ASSERT_EQ(processRaw(instance->handle(), *instance), ffgl::FF_SUCCESS);
            expectSame(before, Snapshot::take(), "frame");
        }
    }
}

}  // namespace
}  // namespace hosttest
