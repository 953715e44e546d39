// The ZedoDovo body on its own (no framework finishes), drawn over small float targets: where a
// corrupted block takes its content from, and the finish's volume shading and Mix.
#include <gtest/gtest.h>

#include <cmath>

#include "ShaderEval.h"
#include "glsl/Embedded.h"
#include "support/GLTestSupport.h"

namespace {

using zdtest::EvalInputs;
using zdtest::Vec4;

class ZedoDovoBody : public ::testing::Test {
protected:
    void SetUp() override { ZD_REQUIRE_GL(); }
    void TearDown() override { textures_.release(); }

    static std::vector<Vec4> render(const std::string& body, int side, EvalInputs inputs)
    {
        inputs.vec2s.push_back({"resolution", {float(side), float(side)}});
        inputs.vec2s.push_back({"fieldTexel", {1.f / side, 1.f / side}});
        return zdtest::renderComposed(fx::composeMainText(body, fx::CompositionSwitches{false, false, false, false}),
                                      side, side, inputs);
    }

    zdtest::TestTextures textures_;
};

// Amount 0 corrupts no block: the input, shaded by the finish's volume by Volume_3D and blended
// back by Mix.
const char* const kShadedInput = R"(
void main()
{
    vec2 p = i_uv / maxUV;
    vec4 s = srcPM(p);
    vec3 c = mix(fxStraight(s), clamp(vol3D(fxStraight(s), p, Volume_3D), 0.0, 1.0), Mix);
    fragColor = safePM(vec4(c * s.a, s.a));
}
)";

// Premultiplied colour that varies over the picture, alpha from 0.4 to 1.
GLuint makeVariedInput(int side)
{
    std::vector<float> texels;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float a = 0.4f + 0.6f * float((i + 2 * j) % 5) / 4.f;
            texels.insert(texels.end(), {a * (0.2f + 0.6f * i / side), a * (0.8f - 0.5f * j / side), a * 0.45f, a});
        }
    return zdtest::makeFloatTexture(side, side, texels);
}

TEST_F(ZedoDovoBody, FinishShadesByVolumeAndBlendsByMix)
{
    constexpr int kSide = 16;
    const GLuint input = textures_.add(makeVariedInput(kSide));
    const GLuint dome = textures_.add(zdtest::makeDomeField(kSide));
    struct Case {
        float volume, mix;
        int fewestShaded;  // pixels whose colour the shading moves by more than 0.02
    } cases[] = {{1.f, 1.f, 20}, {0.6f, 0.5f, 5}, {0.f, 1.f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Volume_3D " << c.volume << ", Mix " << c.mix);
        const EvalInputs inputs{
            {{"Amount", 0.f}, {"Block", 0.05f}, {"Rate", 2.f}, {"time", 1.f}, {"Volume_3D", c.volume}, {"Mix", c.mix}},
            {},
            {{"inputTexture", input, 0}, {"maskField", dome, 1}}};
        const std::vector<Vec4> effect = render(glsl::zedodovo_body, kSide, inputs);
        const std::vector<Vec4> expected = render(kShadedInput, kSide, inputs);
        const std::vector<Vec4> plain =
            render(kShadedInput, kSide, {{{"Volume_3D", 0.f}, {"Mix", 1.f}}, {}, inputs.samplers});
        int shaded = 0;
        for (size_t k = 0; k < effect.size(); ++k) {
            ASSERT_TRUE(zdtest::near4(effect[k], expected[k], 1e-5f)) << "pixel " << k;
            shaded += !zdtest::near4(effect[k], plain[k], 0.02f);
        }
        if (c.fewestShaded > 0)
            EXPECT_GE(shaded, c.fewestShaded) << "the dome is shaded";
        else
            EXPECT_EQ(shaded, 0);
    }
}

// Colour codes the position it was read from, and blue 0 keeps the round trip through hue and
// saturation exact, so with Hue_Shift 0 every pixel shows the position its block copied.
TEST_F(ZedoDovoBody, CorruptedBlocksCopyFromTheirOffsetWhichChangesEverySecondTick)
{
    constexpr int kSide = 64, kBlocks = 4;  // Block 0.25: 16 pixels
    const GLuint positions = textures_.add(zdtest::makeCoordinateTexture(kSide, kSide));
    struct Case {
        float smear, time;  // Rate 1: the tick is the whole second
    } cases[] = {{1.f, 4.5f}, {1.f, 5.5f}, {0.5f, 5.5f}, {1.f, 7.5f}};
    std::vector<std::vector<Vec4>> renders;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Smear " << c.smear << ", time " << c.time);
        const float pairOfTicks = std::floor(std::floor(c.time) * 0.5f);
        std::vector<std::string> hashes;
        for (int by = 0; by < kBlocks; ++by)
            for (int bx = 0; bx < kBlocks; ++bx)
                hashes.push_back("vec4(hash22(vec2(" + std::to_string(bx) + ".0, " + std::to_string(by) + ".0) * 1.3 + " +
                                 std::to_string(pairOfTicks) + "), 0.0, 0.0)");
        const std::vector<Vec4> h = zdtest::evaluate(hashes);

        const EvalInputs inputs{{{"Amount", 1.f}, {"Block", 0.25f}, {"Rate", 1.f}, {"Smear", c.smear}, {"Hue_Shift", 0.f},
                                 {"Volume_3D", 0.f}, {"Mix", 1.f}, {"time", c.time}},
                                {},
                                {{"inputTexture", positions, 0}}};
        renders.push_back(render(glsl::zedodovo_body, kSide, inputs));
        int wrong = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Vec4& block = h[static_cast<size_t>((y * kBlocks / kSide) * kBlocks + x * kBlocks / kSide)];
                const Vec4& got = renders.back()[static_cast<size_t>(y * kSide + x)];
                const double uv[2] = {(x + 0.5) / kSide, (y + 0.5) / kSide};
                for (int axis = 0; axis < 2; ++axis) {
                    // The offset position snapped to the 8-pixel grid, read inside the image.
                    const double offset = (block[axis] - 0.5) * c.smear * 0.15;
                    const double cells = (uv[axis] + offset) * kSide / 8;
                    bool matches = false;
                    for (double nudge : {-1e-3, 1e-3}) {
                        const double q = std::clamp(std::floor(cells + nudge) * 8 / kSide, 0.5 / kSide, 1 - 0.5 / kSide);
                        matches = matches || std::fabs(got[axis] - q) < 1e-4;
                    }
                    wrong += !matches;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(renders[0] == renders[1]) << "ticks 4 and 5 share their offsets";
    EXPECT_FALSE(renders[1] == renders[3]) << "tick 7 has new ones";
}

}  // namespace
