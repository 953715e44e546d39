// The framework's finishes on the built-in clip, through plugMain: Studio 3D relief on the keyed
// person and motion reveal that keeps the glitch to moving parts.
#include "media/GeneratedClip.h"
#include "HostTestSupport.h"

namespace hosttest {
namespace {

// Every instance and every clip frame in this file is 128 by 72, so the pixel loops below cover
// the whole image with no resampling.
constexpr int kW = 128, kH = 72;

class FrameworkFinishes : public PluginTest {
protected:
    // Runs the clip from t = 0 for `frames` frames at 30 fps (a still frame when `still`), returns
    // the last output and its input.
    std::pair<host::Image, host::Image> play(host::PluginInstance& instance, int frames, bool still = false)
    {
        host::Image input, output;
        for (int i = 0; i < frames; ++i) {
            // A still run renders every frame at clip time 0.5. A moving run advances 1/30 s per
            // frame, so with 8 frames the clip times run 0.5, 0.533, and so on up to 0.733.
            // renderFrame separately advances the instance clock by 1/60 per call.
            input = host::GeneratedClip::render(kW, kH, still ? 0.5 : 0.5 + i / 30.0);
            output = renderFrame(instance, input);
        }
        // Only the last frame is kept. The earlier frames matter because they feed any history the
        // instance builds up from one frame to the next.
        return {output, input};
    }

    // Each setting must be accepted by name. A rejected one fails the test but still returns the
    // instance.
    host::PluginInstance* make(std::initializer_list<NamedValue> settings)
    {
        host::PluginInstance* instance = makeInstance(kW, kH);
        if (instance)
            for (const NamedValue& s : settings)
                EXPECT_TRUE(instance->setParam(s.name, s.value)) << s.name;
        return instance;
    }
};

// Counts pixels whose largest channel difference exceeds the threshold. With the default of 3, a
// difference of 3 is not counted and 4 is. The loop length comes from a alone.
int differingPixels(const host::Image& a, const host::Image& b, int threshold = 3)
{
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c)
            d = std::max(d, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        count += d > threshold;
    }
    return count;
}

TEST_F(FrameworkFinishes, StudioThreeDLightsThePersonAndCastsAShadow)
{
    const NamedValue personOnly[] = {{"Scope", 1.0f}, {"Amount", 0.0f}};
    // The two instances differ only in Studio_3D, so any change between their outputs comes from
    // that setting.
    host::PluginInstance* flat = make({personOnly[0], personOnly[1], {"Studio_3D", 0.0f}});
    host::PluginInstance* lit = make({personOnly[0], personOnly[1], {"Studio_3D", 1.0f}});
    ASSERT_TRUE(flat && lit);
    // Both instances get the same deterministic still frame, so input and sameInput are equal.
    const auto [flatOut, input] = play(*flat, 4, true);
    const auto [litOut, sameInput] = play(*lit, 4, true);

    EXPECT_LE(maxDifference(flatOut, input), 1) << "without Studio 3D the person passes unchanged";
    // The drop shadow is the body moved about 3 px right and 2 px down (rows run top down here).
    const host::Image& source = input;  // a lambda may not capture a structured binding
    // Treats a pixel as body only when it is fully opaque in the input; coordinates outside the
    // frame never count.
    auto body = [&](int x, int y) {
        return x >= 0 && x < kW && y >= 0 && y < kH && source.pixel(x, y)[3] == 255;
    };
    int relit = 0, shadowed = 0, bodyUpLeft = 0, bodyDownRight = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* in = input.pixel(x, y);
            const uint8_t* out = litOut.pixel(x, y);
            // Relit means an opaque input pixel whose red and green changed by more than 12 in
            // total.
            if (in[3] == 255 && std::abs(int(out[0]) - int(in[0])) + std::abs(int(out[1]) - int(in[1])) > 12)
                ++relit;
            // Shadow means a transparent input pixel that came out mostly covered and almost
            // black.
            if (in[3] == 0 && out[3] > 20 && out[0] < 8 && out[1] < 8 && out[2] < 8) {
                ++shadowed;
                // A shadow cast 3 px right and 2 px down has the body up and to the left of it, so
                // this count should far exceed the opposite check.
                bodyUpLeft += body(x - 3, y - 2);
                bodyDownRight += body(x + 3, y + 2);
            }
        }
    EXPECT_GT(relit, 100) << "the body is relit";
    EXPECT_GT(shadowed, 20) << "a dark shadow falls on the transparent background";
    EXPECT_GT(bodyUpLeft, 4 * bodyDownRight) << "the shadow falls down and to the right of the body";
    // Relighting and the shadow must still leave valid premultiplied output.
    EXPECT_EQ(overbrightPixels(litOut), 0);
}

TEST_F(FrameworkFinishes, MotionRevealKeepsTheGlitchToMovingParts)
{
    const NamedValue glitch[] = {{"Amount", 1.0f}, {"Hue_Shift", 1.0f}, {"Rate", 0.0f}};
    const NamedValue reveal[] = {{"Motion_Mode", 1.0f}, {"Motion", 1.0f}};
    // still and moving share identical settings; plain has the same glitch but no motion reveal.
    host::PluginInstance* still = make({glitch[0], glitch[1], glitch[2], reveal[0], reveal[1]});
    host::PluginInstance* moving = make({glitch[0], glitch[1], glitch[2], reveal[0], reveal[1]});
    host::PluginInstance* plain = make({glitch[0], glitch[1], glitch[2]});
    ASSERT_TRUE(still && moving && plain);

    // Six identical frames give the reveal no motion, so the output must equal the source.
    const auto [stillOut, stillIn] = play(*still, 6, true);
    EXPECT_LE(maxDifference(stillOut, stillIn), 1) << "nothing moves, so the untouched source shows";

    const auto [movingOut, movingIn] = play(*moving, 8);
    const auto [plainOut, plainIn] = play(*plain, 8);
    const int revealed = differingPixels(movingOut, movingIn);
    const int everywhere = differingPixels(plainOut, plainIn);
    EXPECT_GT(revealed, 20) << "the moving figure shows the glitch";
    // The same glitch applied without reveal touches more pixels, because reveal limits it to the
    // moving figure.
    EXPECT_LT(revealed, everywhere) << "but less of it than without reveal";
}

}  // namespace
}  // namespace hosttest
