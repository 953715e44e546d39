// Every composed program compiles and links on the GL driver and passes the reference
// validator; every standalone framework shader passes the validator; the wrapper main's
// inertia and motion reveal behave as the framework promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ShaderEval.h"
#include "glsl/Embedded.h"
#include "support/GLTestSupport.h"

namespace {

using zdtest::EvalInputs;
using zdtest::Vec4;

// A small effect that uses the pre-pass, state memory, echoes and most of the prelude.
const char* const kTestBody = R"(
vec4 fxPre(vec2 p) { return vec4(fbm3(vec3(p * 4.0, time)), hash22(p), 1.0); }
vec4 fxState(vec2 p) { return stateAt(p) * exp(-stateDt) + vec4(motionAt(p).r) + preCell(p) * 0.01; }

void main()
{
    vec2 uv = i_uv / maxUV;
    vec4 memory = stateCell(uv) + preAt(uv) + echoAt(echoCount - 1, uv) * echoAge.x;
    vec3 lit = vol3D(srcRGB(uv), uv, maskAt(uv)) + rimTube3(uv, 0.5, vec3(0.1), vec3(0.9), vec3(1.0), 0.5, 0.0, 0.3).rgb;
    fragColor = safePM(over(vec4(memory.rgb * 0.1, 0.1), outPM(lit, luma(lit) + fieldGrad(uv, 1).x)));
}
)";

// Each composed text must pass twice: the driver must link it, as the fragment that
// effectFragmentText builds from it, against the effect vertex shader, and the glslang reference
// validator must accept the same fragment as a "frag" stage. The link log and then the validator
// log go into one string, so each failure message prints `what` and the log of the check that
// failed.
void expectBuildsEverywhere(const std::string& composed, const std::string& what)
{
    const std::string fragment = zdtest::effectFragmentText(composed);
    std::string log;
    const GLuint program = zdtest::linkProgram(glsl::effect_vs, fragment, &log);
    EXPECT_NE(program, 0u) << what << ":\n" << log;
    // The program is deleted straight away so that no test leaves programs behind; GL ignores a
    // delete of 0 when the link failed.
    glDeleteProgram(program);
    EXPECT_TRUE(zdtest::glslangAccepts(fragment, "frag", &log)) << what << ":\n" << log;
}

// The four switches are streamed as 0 or 1, so {true, false, true, false} is named "g1 m0 r1 b0".
std::string switchesName(const fx::CompositionSwitches& s)
{
    std::ostringstream name;
    name << "g" << s.genericInertia << " m" << s.make3D << " r" << s.motionReveal << " b" << s.brand;
    return name.str();
}

TEST(ComposedPrograms, ZedoDovoUnderEverySwitchCombination)
{
    ZD_REQUIRE_GL();
    // The 16 values of `bits` cover every combination of the four switches: bit 0 is
    // genericInertia, bit 1 make3D, bit 2 motionReveal and bit 3 brand, so bits = 5 turns inertia
    // and motion reveal on.
    for (int bits = 0; bits < 16; ++bits) {
        const fx::CompositionSwitches s{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        expectBuildsEverywhere(fx::composeMainText(glsl::zedodovo_body, s), "ZedoDovo " + switchesName(s));
    }
}

TEST(ComposedPrograms, TestEffectMainPrePassAndState)
{
    ZD_REQUIRE_GL();
    // The main program is built with all switches on and with all off; the pre-pass and state
    // programs are composed from the same body, which defines fxPre and fxState for them.
    expectBuildsEverywhere(fx::composeMainText(kTestBody, {true, true, true, true}), "test effect main");
    expectBuildsEverywhere(fx::composeMainText(kTestBody, {false, false, false, false}), "test effect main, all off");
    expectBuildsEverywhere(fx::composePrePassText(kTestBody), "test effect pre-pass");
    expectBuildsEverywhere(fx::composeStateText(kTestBody), "test effect state");
}

TEST(ComposedPrograms, BodyOutsideTheHardenedTypesDoesNotCompile)
{
    ZD_REQUIRE_GL();
    const std::string body = "void main() { fragColor = log(vec4(2.0)); }";
    std::string log;
    // With default switches, the composed program must fail to link for this body, so the test
    // expects program name 0.
    EXPECT_EQ(zdtest::linkProgram(glsl::effect_vs, zdtest::effectFragmentText(fx::composeMainText(body, {})), &log), 0u);
}

// Complete stages: a #version line and a main; fragments of programs (the SDK header) are
// checked as part of the programs above.
std::string stageOf(const std::string& text)
{
    // The geometry check comes first because a geometry shader can also write gl_Position; text
    // with neither marker is taken as a fragment stage.
    if (text.find("EmitVertex") != std::string::npos)
        return "geom";
    return text.find("gl_Position") != std::string::npos ? "vert" : "frag";
}

TEST(ComposedPrograms, StandaloneFrameworkShadersValidate)
{
    const std::filesystem::path folder = std::filesystem::path(ZD_SOURCE_DIR) / "src" / "shaders";
    int validated = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".glsl")
            continue;
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // rfind at position 0 tests that the text starts with #version; files without it, or
        // without a main, are skipped here.
        if (text.rfind("#version", 0) != 0 || text.find("main(") == std::string::npos)
            continue;
        std::string log;
        EXPECT_TRUE(zdtest::glslangAccepts(text, stageOf(text), &log)) << entry.path().filename() << ":\n" << log;
        ++validated;
    }
    // Requiring at least two validated files keeps a wrong folder or an empty loop from passing
    // without checking anything.
    EXPECT_GE(validated, 2) << "the effect and common vertex shaders at least";
}

// The wrapper main around a body that shows its sampling positions: (fxUV, fxUV0).
class Wrapper : public ::testing::Test {
protected:
    void SetUp() override { ZD_REQUIRE_GL(); }
    void TearDown() override { textures_.release(); }
    GLuint texture(const Vec4& colour) { return textures_.uniform(colour); }
    // Physics field with spring displacement d everywhere.
    EvalInputs displaced(float dx, float dy, float amount)
    {
        // A uniform physics field on unit 5 carries the spring displacement in its third and
        // fourth channels; fxInertiaPre at 0 makes the wrapper compute the low-pass itself.
        return EvalInputs{{{"Inertia", amount}, {"fxInertiaPre", 0.f}}, {}, {{"physField", texture({0, 0, dx, dy}), 5}}};
    }

    zdtest::TestTextures textures_;
};

// Only the genericInertia switch is on.
const zdtest::EvalProgram kInertiaOn{"", {true, false, false, false}};
// fxUV, the drifted position, lands in xy and fxUV0, the undrifted one, in zw, so a single pixel
// shows both.
const char* const kPositions = "vec4(fxUV, fxUV0)";

TEST_F(Wrapper, GenericDriftFollowsTheSpringDisplacement)
{
    struct Case {
        const char* what;
        float dx, dy, amount;
        Vec4 expected;
    } cases[] = {
        {"no drift without Inertia", 0.05f, 0.f, 0.f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"long displacement shortened to 0.02", 0.05f, 0.f, 1.f, {0.48f, 0.5f, 0.5f, 0.5f}},
        {"scaled by Inertia", 0.f, -0.05f, 2.f, {0.5f, 0.54f, 0.5f, 0.5f}},
        {"tiny displacement suppressed", 0.001f, 0.f, 1.f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"mid displacement applied in part", 0.0f, 0.00325f, 1.f, {0.5f, 0.5f - 0.00325f * 0.5f, 0.5f, 0.5f}},
    };
    // Worked cases: a uniform 0.05 averages to 0.05, is shortened to 0.02 and with Inertia 1 gives
    // 0.5 - 0.02 = 0.48. 0.001 lies below the 0.0015 rest threshold and gives no drift. 0.00325
    // sits half way between 0.0015 and 0.005, where smoothstep is 0.5, so the shift is 0.001625.
    for (const Case& c : cases)
        EXPECT_TRUE(zdtest::near4(zdtest::evaluate1(kPositions, displaced(c.dx, c.dy, c.amount), kInertiaOn),
                                  c.expected, 1e-5f))
            << c.what;
}

// Spring displacement that changes from texel to texel of a 61 x 61 nearest-filtered field, so
// the low-passed drift tells which texels the taps read.
constexpr int kDriftSide = 61;

std::array<float, 2> springAt(int i, int j)
{
    // x runs from 0 to 0.03 in steps of 0.003 and y from -0.006 to 0.006 in steps of 0.002; for
    // (1, 0) this gives (0.021, 0.004).
    return {0.003f * float((i * 7 + j * 3) % 11), 0.002f * float((i * 5 + j * 11) % 7) - 0.006f};
}

GLuint makeSpringField()
{
    // Texels are filled row by row, j outer, with the displacement in the third and fourth
    // channels, as in displaced().
    std::vector<float> texels;
    for (int j = 0; j < kDriftSide; ++j)
        for (int i = 0; i < kDriftSide; ++i) {
            const std::array<float, 2> d = springAt(i, j);
            texels.insert(texels.end(), {0.f, 0.f, d[0], d[1]});
        }
    return zdtest::makeFloatTexture(kDriftSide, kDriftSide, texels);
}

// The drift the wrapper applies at uv0: the centre (weight 2) and eight taps on the golden angle
// out to a radius of 0.04 (x scaled to the aspect), averaged, limited to 0.02 and faded in above
// rest. `margin` is the closest any tap comes to a texel edge, in texels.
struct Drift {
    double x, y, margin;
};

Drift expectedDrift(double u, double v, double aspect)
{
    double sum[2] = {0, 0}, margin = 1;
    for (int k = 0; k < 9; ++k) {
        // Tap k turns 2.39996 radians further each time and moves out as sqrt(k/8): tap 0 is the
        // centre and tap 8 sits at 0.04.
        const double angle = 2.39996 * k, radius = 0.04 * std::sqrt(k / 8.0);
        const double p[2] = {std::clamp(u + std::cos(angle) * radius / aspect, 0.0, 1.0),
                             std::clamp(v + std::sin(angle) * radius, 0.0, 1.0)};
        int texel[2];
        for (int a = 0; a < 2; ++a) {
            const double t = p[a] * kDriftSide;
            // margin records how far t lies from the nearest texel edge; a tap close to an edge
            // could read the neighbouring texel after GPU rounding.
            margin = std::min(margin, std::fabs(t - std::round(t)));
            // Clamping keeps a tap at u = 1, where t = 61, on the last texel, 60.
            texel[a] = std::min(static_cast<int>(t), kDriftSide - 1);
        }
        const std::array<float, 2> d = springAt(texel[0], texel[1]);
        const double weight = k == 0 ? 2 : 1;
        sum[0] += weight * d[0];
        sum[1] += weight * d[1];
    }
    // The centre's weight of 2 plus eight taps of weight 1 give a total weight of 10.
    double dx = sum[0] / 10, dy = sum[1] / 10;
    const double length = std::hypot(dx, dy);
    const double limit = length > 0.02 ? 0.02 / length : 1.0;
    // Below a length of 0.0015 the drift is zero, above 0.005 it is full, and smoothstep blends
    // the range between.
    const double t = std::clamp((length - 0.0015) / (0.005 - 0.0015), 0.0, 1.0);
    const double rest = t * t * (3 - 2 * t);
    return {dx * limit * rest, dy * limit * rest, margin};
}

TEST_F(Wrapper, PerPixelLowPassReadsNineGoldenAngleTapsOutToFourHundredths)
{
    constexpr int kProbes = 8;  // along the middle row of the evaluation target
    constexpr float kInertia = 1.5f;
    const GLuint spring = textures_.add(makeSpringField());
    // The 128 x 64 target has an aspect of 2, which halves the horizontal reach of the taps.
    for (const std::array<float, 2> resolution : {std::array<float, 2>{64.f, 64.f}, std::array<float, 2>{128.f, 64.f}}) {
        SCOPED_TRACE(resolution[0]);
        const EvalInputs inputs{{{"Inertia", kInertia}, {"fxInertiaPre", 0.f}},
                                {{"resolution", resolution}},
                                {{"physField", spring, 5}}};
        // The drifted position as opaque colour, which any output guard leaves as it is.
        const std::vector<Vec4> positions =
            zdtest::evaluate(std::vector<std::string>(kProbes, "vec4(fxUV, 0.0, 1.0)"), inputs, kInertiaOn);
        for (int k = 0; k < kProbes; ++k) {
            const float u = (k + 0.5f) / kProbes;
            const Drift d = expectedDrift(u, 0.5, resolution[0] / resolution[1]);
            ASSERT_GT(d.margin, 1e-3) << "a tap of probe " << k << " sits on a texel edge";
            // The drifted position is the probe position minus the expected drift times Inertia.
            EXPECT_TRUE(zdtest::near4(positions[static_cast<size_t>(k)],
                                      {float(u - d.x * kInertia), float(0.5 - d.y * kInertia), 0, 1}, 2e-6f))
                << "probe " << k;
        }
    }
}

TEST_F(Wrapper, DriftIsInInputTextureSpaceAndOffWithTheSwitch)
{
    EvalInputs inputs = displaced(0.05f, 0.f, 2.f);
    inputs.vec2s = {{"maxUV", {0.5f, 0.25f}}};
    // The 0.05 displacement is shortened to 0.02 and doubled by Inertia to 0.04, then scaled by
    // maxUV.x 0.5 to 0.02, so x = 0.25 - 0.02 = 0.23; the centre maps to (0.25, 0.125).
    EXPECT_TRUE(zdtest::near4(zdtest::evaluate1(kPositions, inputs, kInertiaOn), {0.23f, 0.125f, 0.25f, 0.125f}, 1e-5f));
    const zdtest::EvalProgram off{"", {false, false, false, false}};
    // With the switch off, positions must match exactly (tolerance 0), even though a displacement
    // is present.
    EXPECT_TRUE(zdtest::near4(zdtest::evaluate1(kPositions, displaced(0.05f, 0.f, 1.f), off), {0.5f, 0.5f, 0.5f, 0.5f}, 0.f));
}

TEST_F(Wrapper, PrecomputedLowPassIsReadWhenFlagged)
{
    EvalInputs inputs = displaced(0.f, 0.f, 1.f);
    // The expectation relies on this appended fxInertiaPre of 1 taking effect over the 0 that
    // displaced() set.
    inputs.floats.push_back({"fxInertiaPre", 1.f});
    inputs.samplers.push_back({"inertiaField", texture({0.f, 0.03f, 0, 0}), 15});
    // The precomputed field holds 0.03 in its second channel, and the result, 0.5 - 0.02, shows it
    // shortened to 0.02 like a computed drift.
    EXPECT_TRUE(zdtest::near4(zdtest::evaluate1(kPositions, inputs, kInertiaOn), {0.5f, 0.48f, 0.5f, 0.5f}, 1e-5f));
}

TEST_F(Wrapper, MotionRevealShowsTheSourceWhereNothingMoves)
{
    struct Case {
        const char* what;
        float mode, motion, reveal;
        Vec4 expected;
    } cases[] = {
        {"off in No Motion mode", 0.f, 1.f, 0.f, {1, 0, 0, 1}},
        {"still pixel shows the source", 1.f, 1.f, 0.f, {0.2f, 0.4f, 0.6f, 1}},
        {"moving pixel shows the effect", 1.f, 1.f, 1.f, {1, 0, 0, 1}},
        {"half Motion lets half of the effect through", 1.f, 0.5f, 0.f, {0.6f, 0.2f, 0.3f, 1}},
        {"Motion at 0 shows the effect", 1.f, 0.f, 0.f, {1, 0, 0, 1}},
        {"motion at the lower edge still shows the source", 1.f, 1.f, 0.02f, {0.2f, 0.4f, 0.6f, 1}},
        {"motion a sixth of the way up the ramp", 1.f, 1.f, 0.1f, {0.259259f, 0.370370f, 0.555556f, 1}},
        {"motion half way up the ramp", 1.f, 1.f, 0.26f, {0.6f, 0.2f, 0.3f, 1}},
        {"motion three quarters up the ramp", 1.f, 1.f, 0.38f, {0.875f, 0.0625f, 0.09375f, 1}},
        {"motion at the upper edge shows the effect", 1.f, 1.f, 0.5f, {1, 0, 0, 1}},
    };
    // Only the motionReveal switch is on.
    const zdtest::EvalProgram reveal{"", {false, false, true, false}, true};
    const GLuint source = texture({0.2f, 0.4f, 0.6f, 1});
    for (const Case& c : cases) {
        const EvalInputs inputs{{{"Motion_Mode", c.mode}, {"Motion", c.motion}},
                                {},
                                {{"inputTexture", source, 0}, {"revealField", texture({c.reveal, 0, 0, 1}), 6}}};
        // The effect's share is 1 - Motion * (1 - ramp), where ramp is the smoothstep of
        // revealField's red channel between 0.02 and 0.5. At 0.26 the ramp is 0.5, giving red 0.2
        // + 0.8 * 0.5 = 0.6. At 0.1 it is smoothstep(1/6) = 2/27, giving 0.259259.
        EXPECT_TRUE(zdtest::near4(zdtest::evaluate1("vec4(1.0, 0.0, 0.0, 1.0)", inputs, reveal), c.expected, 1e-5f))
            << c.what;
    }
}

}  // namespace
