// The framework's inertia carries the glitch with a moving body, never the picture itself: with
// Amount 0 or Mix 0 the output is the input in every frame while the body moves, and with the
// glitch on its blocks still lag behind the body.
#include <cmath>

#include "media/GeneratedClip.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

constexpr int kW = 160, kH = 90;
constexpr int kFrames = 24;

// The built-in walking figure at 30 fps, from the moment it walks fastest.
host::Image clipFrame(int i) { return host::GeneratedClip::render(kW, kH, 1.0 + i / 30.0); }

// An opaque square that slides right and back on a transparent background, premultiplied.
host::Image slidingSquare(int i)
{
    host::Image image(kW, kH);
    const int left = 20 + static_cast<int>(50.0 * std::sin(i * 0.35));
    for (int y = 25; y < 65; ++y)
        for (int x = left; x < left + 40; ++x) {
            uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<uint8_t>(40 + 5 * (x - left));
            p[1] = static_cast<uint8_t>(200 - 4 * (y - 25));
            p[2] = 90;
            p[3] = 255;
        }
    return image;
}

struct Case {
    const char* name;
    host::Image (*input)(int);
    std::vector<NamedValue> settings;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Inertia at its maximum, so any leak of the displacement into the picture shows.
const Case kCases[] = {
    {"AmountZeroFullFrame", clipFrame, {{"Amount", 0.0f}, {"Scope", 0.0f}}},
    {"AmountZeroPerson", clipFrame, {{"Amount", 0.0f}, {"Scope", 1.0f}, {"Edge_Smooth", 0.0f}}},
    {"MixZeroFullFrame", clipFrame, {{"Amount", 1.0f}, {"Mix", 0.0f}, {"Volume_3D", 1.0f}, {"Scope", 0.0f}}},
    {"MixZeroPerson", clipFrame, {{"Amount", 1.0f}, {"Mix", 0.0f}, {"Scope", 1.0f}, {"Edge_Smooth", 0.0f}}},
    {"MixZeroSlidingSquare", slidingSquare, {{"Mix", 0.0f}, {"Scope", 1.0f}, {"Edge_Smooth", 0.0f}}},
};

class MovingPassThrough : public PluginTest, public ::testing::WithParamInterface<Case> {};

TEST_P(MovingPassThrough, EveryFrameEqualsItsInput)
{
    const Case& c = GetParam();
    host::PluginInstance* instance = makeInstance(kW, kH);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->setParam("Inertia", 2.0f));
    for (const NamedValue& s : c.settings)
        ASSERT_TRUE(instance->setParam(s.name, s.value)) << s.name;
    for (int i = 0; i < kFrames; ++i) {
        const host::Image input = c.input(i);
        const host::Image output = renderFrame(*instance, input);
        ASSERT_FALSE(output.empty()) << "frame " << i;
        ASSERT_LE(maxDifference(output, input), 1) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Inertia, MovingPassThrough, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class MovingGlitch : public PluginTest {};

// The block pattern and the content a block copies follow the displaced position: on a moving
// body, the glitch under Inertia differs from the one pinned to the screen.
TEST_F(MovingGlitch, CorruptedBlocksRideWithTheBody)
{
    const NamedValue glitch[] = {{"Amount", 1.0f}, {"Rate", 0.0f}, {"Smear", 0.0f}, {"Scope", 1.0f},
                                 {"Edge_Smooth", 0.0f}};
    host::PluginInstance* riding = makeInstance(kW, kH);
    host::PluginInstance* pinned = makeInstance(kW, kH);
    ASSERT_TRUE(riding && pinned);
    for (const NamedValue& s : glitch) {
        ASSERT_TRUE(riding->setParam(s.name, s.value));
        ASSERT_TRUE(pinned->setParam(s.name, s.value));
    }
    ASSERT_TRUE(riding->setParam("Inertia", 2.0f));
    ASSERT_TRUE(pinned->setParam("Inertia", 0.0f));

    int framesApart = 0;
    for (int i = 0; i < kFrames; ++i) {
        const host::Image input = slidingSquare(i);
        const host::Image a = renderFrame(*riding, input);
        const host::Image b = renderFrame(*pinned, input);
        ASSERT_FALSE(a.empty() || b.empty());
        framesApart += maxDifference(a, b) > 40;
    }
    EXPECT_GE(framesApart, kFrames / 2) << "the glitch lags and overshoots the sliding body";
}

}  // namespace
}  // namespace hosttest
