// Volume shading and the Studio 3D finish, evaluated inside a composed program over small mask
// fields made for each case.
#include <gtest/gtest.h>

#include <cmath>

#include "ShaderEval.h"
#include "support/GLTestSupport.h"

namespace {

using zdtest::EvalInputs;
using zdtest::Vec4;

constexpr int kFieldSize = 16;

// A mask field with a round body: mask and blurs fall off from the centre, luma varies.
GLuint makeDomeField()
{
    std::vector<float> texels;
    for (int j = 0; j < kFieldSize; ++j)
        for (int i = 0; i < kFieldSize; ++i) {
            const float x = (i + 0.5f) / kFieldSize - 0.5f, y = (j + 0.5f) / kFieldSize - 0.5f;
            const float r = std::sqrt(x * x + y * y);
            const float body = std::fmax(0.f, 1.f - r * 2.2f);
            texels.insert(texels.end(), {body > 0.f ? 1.f : 0.f, body, body * body, 0.3f + 0.4f * x});
        }
    return zdtest::makeFloatTexture(kFieldSize, kFieldSize, texels, true);
}

class Studio3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        full_ = textures_.uniform({1, 1, 1, 1});
        empty_ = textures_.uniform({0, 0, 0, 0});
        levelLine_ = textures_.uniform({1, 1, 0.57f, 0.5f});
        dome_ = textures_.add(makeDomeField());
        grey_ = textures_.uniform({0.5f, 0.5f, 0.5f, 1});
    }
    void TearDown() override { textures_.release(); }
    EvalInputs over(GLuint field) const
    {
        return EvalInputs{{}, {{"fieldTexel", {1.f / kFieldSize, 1.f / kFieldSize}}},
                          {{"maskField", field, 1}, {"inputTexture", grey_, 0}}};
    }

    zdtest::TestTextures textures_;
    GLuint full_ = 0, empty_ = 0, levelLine_ = 0, dome_ = 0, grey_ = 0;
};

TEST_F(Studio3D, FlatFullFrameKeepsItsColour)
{
    zdtest::expectCases({
        {"vec4(vol3D(vec3(0.5), vec2(0.5), 0.3), 1.0)", {0.5f, 0.5f, 0.5f, 1}},
        {"vec4(vol3D(vec3(0.5), vec2(0.2, 0.7), 1.0), 1.0)", {0.5f, 0.5f, 0.5f, 1}},
        {"vec4(vol3D(vec3(0.9, 0.1, 0.4), vec2(0.5), 1.0), 1.0)", {0.9f, 0.1f, 0.4f, 1}},
    },
                        over(full_));
}

TEST_F(Studio3D, VolumeLeavesColourAloneBelowThresholdOrOutsideTheBody)
{
    zdtest::expectCases({
        {"vec4(vol3D(vec3(0.3, 0.6, 0.2), vec2(0.4, 0.55), 0.001), 1.0)", {0.3f, 0.6f, 0.2f, 1}, 0.f},
        {"vec4(vol3D(vec3(0.3, 0.6, 0.2), vec2(0.02, 0.03), 1.0), 1.0)", {0.3f, 0.6f, 0.2f, 1}},
    },
                        over(dome_));
}

TEST_F(Studio3D, VolumeShadesACurvedBodyAndKeepsAlpha)
{
    const std::vector<Vec4> lit = zdtest::evaluate(
        {"vec4(vol3D(vec3(0.5), vec2(0.3, 0.5), 1.0), 1.0)", "vol3DPM(vec4(0.2, 0.1, 0.05, 0.4), vec2(0.3, 0.5), 1.0)",
         "vol3DPM(vec4(0.0), vec2(0.3, 0.5), 1.0)"},
        over(dome_));
    EXPECT_GT(std::fabs(lit[0][0] - 0.5f), 0.01f) << "the dome's flank is not shaded";
    EXPECT_FLOAT_EQ(lit[1][3], 0.4f);
    EXPECT_TRUE(zdtest::near4(lit[2], {0, 0, 0, 0}, 0.f));
}

TEST_F(Studio3D, RimTubeOfZeroWidthIsTransparent)
{
    const std::string tube = "vec3(0.1), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55)";
    const std::vector<Vec4> rims =
        zdtest::evaluate({"rimTube3(vec2(0.5), 0.0, " + tube, "rimTube3(vec2(0.5), 0.5, " + tube}, over(levelLine_));
    EXPECT_TRUE(zdtest::near4(rims[0], {0, 0, 0, 0}, 0.f));
    EXPECT_GT(rims[1][3], 0.5f) << "on its level line a tube of some width has coverage";
}

TEST_F(Studio3D, Make3DKeepsEmptyPixelsEmptyAndRelightsOpaqueOnes)
{
    const std::vector<Vec4> out = zdtest::evaluate(
        {"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.6, 0.7)", "make3DPM(vec4(0.5, 0.5, 0.5, 1.0), vec2(0.5), 0.9, 0.6, 0.7)"},
        over(empty_));
    EXPECT_TRUE(zdtest::near4(out[0], {0, 0, 0, 0}, 0.f));
    EXPECT_FLOAT_EQ(out[1][3], 1.f);
    EXPECT_GT(std::fabs(out[1][0] - 0.5f), 0.01f);
}

TEST_F(Studio3D, ShadowOverTransparencyIsCapped)
{
    // Deep inside a body every shadow lookup finds it, while the tube sits elsewhere.
    zdtest::expectCases({{"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.6, 0.7)", {0, 0, 0, 0.63f}}}, over(full_));
}

TEST_F(Studio3D, WrapperSkipsStudio3DAtOrBelowThreshold)
{
    const zdtest::EvalProgram with3D{"", {false, true, false, false}, true};
    EvalInputs inputs = over(dome_);
    inputs.floats = {{"Studio_3D", 0.001f}};
    zdtest::expectCases({{"vec4(0.3, 0.2, 0.1, 0.5)", {0.3f, 0.2f, 0.1f, 0.5f}, 0.f}}, inputs, with3D);
    inputs.floats = {{"Studio_3D", 1.f}};
    const Vec4 finished = zdtest::evaluate1("vec4(0.3, 0.2, 0.1, 0.5)", inputs, with3D);
    EXPECT_FALSE(zdtest::near4(finished, {0.3f, 0.2f, 0.1f, 0.5f}, 1e-3f)) << "Studio 3D did not run at 1";
}

}  // namespace
