// The shared prelude functions on the GPU, evaluated inside a composed program.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ShaderEval.h"
#include "support/GLTestSupport.h"

namespace {

using zdtest::EvalCase;
using zdtest::EvalInputs;
using zdtest::EvalProgram;
using zdtest::Vec4;

// Each test is guarded by ZD_REQUIRE_GL before it runs, and every texture made through textures_
// is released after it.
class Prelude : public ::testing::Test {
protected:
    void SetUp() override { ZD_REQUIRE_GL(); }
    void TearDown() override { textures_.release(); }
    zdtest::TestTextures textures_;
};

// A texture whose texel (i, j) holds (i, j, 7, 1).
GLuint makeIndexTexture(int w, int h)
{
    // Texels are stored row by row, so texel (i, j) starts at float index (j * w + i) * 4; in a 3
    // x 2 texture, (2, 1) is the sixth texel.
    std::vector<float> texels;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            texels.insert(texels.end(), {float(i), float(j), 7.f, 1.f});
    return zdtest::makeFloatTexture(w, h, texels);
}

TEST_F(Prelude, PremultipliedOutputAndCompositing)
{
    // NaN and infinity reach the shader as uniforms because GLSL has no literal for either.
    const EvalInputs special{{{"testNaN", std::numeric_limits<float>::quiet_NaN()},
                              {"testInf", std::numeric_limits<float>::infinity()}},
                             {},
                             {}};
    // hudTest returns the col and a that hudOver leaves behind, so the cases below see its
    // in-place result.
    const EvalProgram program{"uniform float testNaN;\nuniform float testInf;\n"
                              "vec4 hudTest(vec3 col, float a, vec4 hud) { hudOver(col, a, hud); return vec4(col, a); }",
                              {false, false, false, false}};
    // The expected values trace a few rules. safePM maps NaN or non-finite alpha to zero and
    // clamps colour to [0, alpha], so (0.9, 0.2, 0.1, 0.5) becomes (0.5, 0.2, 0.1, 0.5). over adds
    // the back scaled by one minus the front alpha, so (0.25, 0, 0, 0.5) over opaque green gives
    // (0.25, 0.25, 0, 1).
    zdtest::expectCases({
        {"safePM(vec4(testNaN, 0.0, 0.0, 1.0))", {0, 0, 0, 0}},
        {"safePM(vec4(0.5, 0.5, 0.5, -testInf))", {0, 0, 0, 0}},
        {"safePM(vec4(0.9, 0.2, 0.1, 0.5))", {0.5f, 0.2f, 0.1f, 0.5f}},
        {"safePM(vec4(-0.5, 2.0, 0.3, 1.5))", {0, 1, 0.3f, 1}},
        {"outPM(vec3(2.0, 0.5, -1.0), 0.5)", {0.5f, 0.25f, 0, 0.5f}},
        {"outPM(vec3(0.5), 3.0)", {0.5f, 0.5f, 0.5f, 1}},
        {"over(vec4(0.2, 0.3, 0.4, 1.0), vec4(0.9, 0.8, 0.7, 1.0))", {0.2f, 0.3f, 0.4f, 1}},
        {"over(vec4(0.0), vec4(0.3, 0.2, 0.1, 0.6))", {0.3f, 0.2f, 0.1f, 0.6f}},
        {"over(vec4(0.25, 0.0, 0.0, 0.5), vec4(0.0, 0.5, 0.0, 1.0))", {0.25f, 0.25f, 0, 1}},
        {"hudTest(vec3(0.2, 0.4, 0.6), 0.8, vec4(0.0))", {0.2f, 0.4f, 0.6f, 0.8f}},
        {"hudTest(vec3(0.9), 0.0, vec4(0.25, 0.0, 0.0, 0.5))", {0.5f, 0, 0, 0.5f}},
        {"hudTest(vec3(0.9), 0.0, vec4(0.0))", {0.9f, 0.9f, 0.9f, 0}},
    },
                        special, program);
}

TEST_F(Prelude, GradientMapAndHexColours)
{
    // The four stops sit at t = 0, 1/3, 2/3 and 1, and t is clamped to that range. So t = 0.5 lies
    // halfway between green and blue, giving (0, 0.5, 0.5). 0x80 is 128, so the green of
    // hex(0xFF8000) is 128/255.
    const std::string stops = "vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(1.0, 1.0, 1.0)";
    zdtest::expectCases({
        {"vec4(grad4(-0.5, " + stops + "), 0.0)", {1, 0, 0, 0}},
        {"vec4(grad4(0.0, " + stops + "), 0.0)", {1, 0, 0, 0}},
        {"vec4(grad4(1.0, " + stops + "), 0.0)", {1, 1, 1, 0}},
        {"vec4(grad4(7.0, " + stops + "), 0.0)", {1, 1, 1, 0}},
        {"vec4(grad4(0.5, " + stops + "), 0.0)", {0, 0.5f, 0.5f, 0}},
        {"vec4(hex(0xFF8000), 0.0)", {1, 128.f / 255.f, 0, 0}},
    });
}

TEST_F(Prelude, AspectSpaceAtDegenerateAndNormalResolutions)
{
    // At zero resolution, ASPECT gives 0 and PX gives 1 rather than dividing by zero. toP then
    // scales x by that zero aspect.
    const std::vector<EvalCase> cases = {
        {"vec4(ASPECT(), PX(), toP(vec2(0.5, 0.25)))", {0, 1, 0, 0.25f}},
    };
    zdtest::expectCases(cases, EvalInputs{{}, {{"resolution", {0.f, 0.f}}}, {}});
    // At 480 x 240, the aspect is 2 and PX is one pixel of the 240 height. So toP(0.5, 0.25) gives
    // (1, 0.25), toUV undoes it, and a quarter turn takes (1, 0) to (0, 1).
    zdtest::expectCases({
        {"vec4(ASPECT(), PX(), toP(vec2(0.5, 0.25)))", {2, 1.f / 240.f, 1, 0.25f}},
        {"vec4(toUV(toP(vec2(0.3, 0.7))), rot2(PI * 0.5) * vec2(1.0, 0.0))", {0.3f, 0.7f, 0, 1}},
    },
                        EvalInputs{{}, {{"resolution", {480.f, 240.f}}}, {}});
}

// Minimum and maximum over a 40 x 40 grid of sample points, as (min, max, 0, 0).
const char* const kRangeHelpers = R"(
vec4 rangeOf(int which)
{
    float lo = 1e9, hi = -1e9;
    for (int j = 0; j < 40; ++j) {
        for (int i = 0; i < 40; ++i) {
            vec2 p = vec2(float(i), float(j)) * 0.731 - 13.3;
            float v = which == 0 ? fbm2(p)
                    : which == 1 ? hash21(p * 17.0)
                    : which == 2 ? hash11(p.x * 11.0 + p.y)
                    : which == 3 ? min(hash22(p * 5.0).x, hash22(p * 5.0).y)
                    : which == 4 ? max(hash32(p * 3.0).x, max(hash32(p * 3.0).y, hash32(p * 3.0).z))
                    : which == 5 ? vnoise(p * 2.0)
                    : which == 6 ? snoise(vec3(p, p.x - p.y))
                                 : fbm3(vec3(p * 0.5, 1.7));
            lo = min(lo, v);
            hi = max(hi, v);
        }
    }
    return vec4(lo, hi, 0.0, 0.0);
}
)";

TEST_F(Prelude, NoiseAndHashesStayInTheirRanges)
{
    std::vector<std::string> expressions;
    // All eight ranges come back from one evaluate call, indexed in the same order as `which` in
    // rangeOf.
    for (int which = 0; which < 8; ++which)
        expressions.push_back("rangeOf(" + std::to_string(which) + ")");
    const std::vector<Vec4> ranges =
        zdtest::evaluate(expressions, {}, EvalProgram{kRangeHelpers, {false, false, false, false}});
    const struct {
        const char* what;
        float lowest, highest;
    } limits[] = {{"fbm2", 0.f, 1.f},  {"hash21", 0.f, 1.f}, {"hash11", 0.f, 1.f},   {"hash22", 0.f, 1.f},
                  {"hash32", 0.f, 1.f}, {"vnoise", 0.f, 1.f}, {"snoise", -1.1f, 1.1f}, {"fbm3", -0.05f, 1.05f}};
    for (size_t k = 0; k < ranges.size(); ++k) {
        EXPECT_GE(ranges[k][0], limits[k].lowest) << limits[k].what;
        EXPECT_LE(ranges[k][1], limits[k].highest) << limits[k].what;
        // A spread above 0.3 rules out a function that returns a near-constant value over the
        // grid.
        EXPECT_GT(ranges[k][1] - ranges[k][0], 0.3f) << limits[k].what << " barely varies";
    }
}

// The image is the part maxUV of the storage: reads outside it clamp to its outermost texel
// centres and never filter in the texels beyond (padding a host left there).
TEST_F(Prelude, InputAccessStaysInsideTheImage)
{
    const GLuint input = textures_.add(zdtest::makeCoordinateTexture(8, 8));
    const GLuint clear = textures_.uniform({0, 0, 0, 0});
    const EvalInputs scaled{{}, {{"maxUV", {0.5f, 0.75f}}}, {{"inputTexture", input, 0}}};
    // With maxUV (0.5, 0.75), the 8 x 8 storage holds a 4 x 6 image. Its outermost texel centres
    // are at 0.0625 and 0.4375 in x and 0.6875 in y, so (-0.2, 1.3) clamps to (0.0625, 0.6875),
    // and image uv (0.5, 0.5) lands at storage (0.25, 0.375).
    zdtest::expectCases({
        {"srcPM(vec2(-0.2, 1.3))", {0.0625f, 0.6875f, 0, 1}, 1e-4f},
        {"srcPM(vec2(1.0, 1.0))", {0.4375f, 0.6875f, 0, 1}, 1e-4f},
        {"srcPM(vec2(0.5, 0.5))", {0.25f, 0.375f, 0, 1}, 1e-4f},
    },
                        scaled);
    // A fully transparent input gives black from srcRGB.
    zdtest::expectCases({{"vec4(srcRGB(vec2(0.5)), 1.0)", {0, 0, 0, 1}}}, EvalInputs{{}, {}, {{"inputTexture", clear, 0}}});
}

TEST_F(Prelude, CellReadsClampTheirTexel)
{
    const GLuint state = textures_.add(makeIndexTexture(3, 2));
    const GLuint pre = textures_.add(makeIndexTexture(5, 4));
    // Each position is clamped to [0, 1], scaled by the texture size, floored, and capped at size
    // minus one. So for the 3 x 2 state, (0.5, 0.49) gives 1.5, 0.98, which becomes texel (1, 0).
    // For the 5 x 4 pre texture, (0.45, 0.3) gives texel (2, 1).
    zdtest::expectCases({
        {"stateCell(vec2(1.0, 1.0))", {2, 1, 7, 1}},
        {"stateCell(vec2(0.0, 0.0))", {0, 0, 7, 1}},
        {"stateCell(vec2(-0.5, 2.0))", {0, 1, 7, 1}},
        {"stateCell(vec2(0.5, 0.49))", {1, 0, 7, 1}},
        {"preCell(vec2(1.0, 1.0))", {4, 3, 7, 1}},
        {"preCell(vec2(0.45, 0.3))", {2, 1, 7, 1}},
    },
                        EvalInputs{{}, {}, {{"stateTex", state, 8}, {"preTex", pre, 4}}});
}

TEST_F(Prelude, EchoSelectsItsPastFrame)
{
    EvalInputs inputs;
    // Echo texture k is uniform with red k and sits on unit 9 + k, so the red channel shows which
    // frame was read. echoAt(7) reads the last one, number 3.
    for (int k = 0; k < 4; ++k)
        inputs.samplers.push_back({"echoTex" + std::to_string(k),
                                   textures_.uniform({float(k), 0.5f, 0.5f, 1}), 9 + k});
    zdtest::expectCases({
        {"echoAt(0, vec2(0.5))", {0, 0.5f, 0.5f, 1}},
        {"echoAt(1, vec2(-3.0))", {1, 0.5f, 0.5f, 1}},
        {"echoAt(2, vec2(0.5))", {2, 0.5f, 0.5f, 1}},
        {"echoAt(3, vec2(0.5))", {3, 0.5f, 0.5f, 1}},
        {"echoAt(7, vec2(0.5))", {3, 0.5f, 0.5f, 1}},
    },
                        inputs);
}

// scope, source and key set the Scope, Mask_Source and Luma_Key uniforms. expected is the value
// maskAt must give in every channel.
struct MaskCase {
    const char* what;
    Vec4 input;
    float scope, source, key;
    float expected;
};

TEST_F(Prelude, MaskFollowsScopeSourceAndKey)
{
    // The half-alpha grey (0.25, 0.25, 0.25, 0.5) masks the same as opaque 0.5 at key 0.5. With
    // scope 0, the mask is 1 even over a transparent input.
    const MaskCase cases[] = {
        {"full frame over transparent input", {0, 0, 0, 0}, 0.f, 0.f, 0.12f, 1.f},
        {"luma key, transparent pixel, key 0", {0, 0, 0, 0}, 1.f, 1.f, 0.f, 0.f},
        {"luma key, luma exactly at the key", {0.5f, 0.5f, 0.5f, 1}, 1.f, 1.f, 0.5f, 0.5f},
        {"luma key, premultiplied half-alpha grey", {0.25f, 0.25f, 0.25f, 0.5f}, 1.f, 1.f, 0.5f, 0.5f},
        {"luma key, far above the key", {0.9f, 0.9f, 0.9f, 1}, 1.f, 1.f, 0.2f, 1.f},
        {"alpha source", {0.3f, 0.3f, 0.3f, 0.6f}, 1.f, 0.f, 0.12f, 0.6f},
        {"held option 1.6 reads as the third entry", {0.3f, 0.3f, 0.3f, 0.6f}, 1.f, 1.6f, 0.12f, 1.f},
    };
    for (const MaskCase& c : cases) {
        const GLuint input = textures_.uniform(c.input);
        const EvalInputs inputs{{{"Scope", c.scope}, {"Mask_Source", c.source}, {"Luma_Key", c.key}},
                                {},
                                {{"inputTexture", input, 0}}};
        EXPECT_TRUE(zdtest::near4(zdtest::evaluate1("maskAt(vec2(0.5))", inputs),
                                  {c.expected, c.expected, c.expected, c.expected}, 1e-4f))
            << c.what;
    }
}

TEST_F(Prelude, PhysicsInAspectSpace)
{
    // With resolution 128 x 64 (aspect 2) and Inertia 2, bodyVel and inertiaD return the stored
    // channels unchanged at any position. The P forms return those channels converted into aspect
    // space.
    const GLuint physics = textures_.uniform({0.5f, 0.25f, 0.1f, 0.2f});
    zdtest::expectCases({
        {"vec4(bodyVelP(vec2(0.5)), inertiaP(vec2(0.5)))", {1.6f, 0.4f, 0.4f, 0.4f}},
        {"vec4(bodyVel(vec2(2.0)), inertiaD(vec2(-1.0)))", {0.5f, 0.25f, 0.1f, 0.2f}},
    },
                        EvalInputs{{{"Inertia", 2.f}}, {{"resolution", {128.f, 64.f}}}, {{"physField", physics, 5}}});
}

TEST_F(Prelude, FieldGradientPointsUphill)
{
    // Large blur rising by 1 per uv along x, from 0 at the left edge.
    std::vector<float> texels;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), {0.f, 0.f, (i + 0.5f) / 16.f, 1.f});
    const GLuint rising = textures_.add(zdtest::makeFloatTexture(16, 16, texels, true));
    zdtest::expectCases({{"vec4(fieldGrad(vec2(0.5), 2), fieldGrad(vec2(0.5), 3))", {1, 0, 0, 0}, 1e-3f}},
                        EvalInputs{{}, {}, {{"maskField", rising, 1}}});
}

}  // namespace
