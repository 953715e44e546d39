// Volume shading and the Studio 3D finish, evaluated inside a composed program over small mask
// fields made for each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ShaderEval.h"
#include "support/GLTestSupport.h"

namespace {

using zdtest::EvalInputs;
using zdtest::Vec4;

// Sixteen texels a side, so each quadrant of a patch field is 8 x 8 and the shader's fieldTexel is
// 1/16.
constexpr int kFieldSize = 16;

// ---- fields whose finite differences are known exactly

// A 16 x 16 nearest-filtered mask field of four 8 x 8 quadrants. In each, every channel changes
// linearly around the quadrant's probe texel, so the differences the lighting takes there (two
// texels to each side) are exactly 4 x the slope per texel.
struct FieldPatch {
    // Value of all four channels at the probe texel, the texel 4 of its quadrant in each
    // direction.
    Vec4 atProbe;
    // Per-texel slopes. Left at zero, they make the quadrant one flat value.
    Vec4 slopeX{}, slopeY{};  // per texel
};

// Rows are built with j outermost, so row 0 is first and the lower quadrants (j < 8) are 0 and 1.
// Each texel is atProbe plus slope times its offset from the probe, and that offset runs from -4
// to +3. Samples two texels either side of the probe therefore stay inside the same quadrant. For
// example, i % 8 == 6 gives atProbe + 2 x slopeX, so the four-texel difference across the probe is
// 4 x slopeX.
GLuint makePatchField(const std::array<FieldPatch, 4>& patches)
{
    std::vector<float> texels;
    for (int j = 0; j < kFieldSize; ++j)
        for (int i = 0; i < kFieldSize; ++i) {
            // Quadrant index from the texel's half in each direction. For example, i = 12, j = 3
            // gives 0 * 2 + 1 = 1, the bottom-right quadrant.
            const FieldPatch& p = patches[static_cast<size_t>((j / 8) * 2 + i / 8)];
            for (size_t c = 0; c < 4; ++c)
                texels.push_back(p.atProbe[c] + p.slopeX[c] * float(i % 8 - 4) + p.slopeY[c] * float(j % 8 - 4));
        }
    return zdtest::makeFloatTexture(kFieldSize, kFieldSize, texels);
}

// Centre of quadrant q's probe texel (q: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right).
std::string probeOf(int q)
{
    // Texel 4 of a half is centred at (half * 8 + 4.5) / 16, so this gives 0.281250 for half 0 and
    // 0.781250 for half 1.
    auto centre = [](int half) { return std::to_string((half * 8 + 4.5) / kFieldSize); };
    // The column comes from q % 2 and the row from q / 2, which matches the quadrant indexing used
    // when the field is built.
    return "vec2(" + centre(q % 2) + ", " + centre(q / 2) + ")";
}

// ---- the lighting written out in double precision, at a probe of a patch field

using V3 = std::array<double, 3>;

V3 add(const V3& a, const V3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 scale(const V3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
V3 times(const V3& a, const V3& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
// Like GLSL mix. A t above 1 extrapolates past b, and the tone step of the lit-body model uses
// this.
V3 mixV(const V3& a, const V3& b, double t) { return add(scale(a, 1 - t), scale(b, t)); }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Every caller here passes a vector with a nonzero component, so the length is never zero.
V3 unit(const V3& a) { return scale(a, 1 / std::sqrt(dot(a, a))); }
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
// GLSL smoothstep in double precision. For example, smooth(0, 0.6, 0.3) gives t = 0.5 and returns
// 0.5.
double smooth(double a, double b, double x)
{
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// Differences over four texels: body height (0.65 large + 0.35 small blur), luma inside the
// mask, silhouette.
struct Slopes {
    // Body, luma and silhouette differences, x and y for each.
    double bx, by, lx, ly, mx, my;
};

// The differences come straight from the patch slopes, with no sampling. Channel 2 (large blur)
// and channel 1 (small blur) make the body height, channel 3 is luma and channel 0 is the
// silhouette. For example, slopeX (0, 0.02, 0.02, 0) gives bx = 4 x (0.65 x 0.02 + 0.35 x 0.02) =
// 0.08.
Slopes slopesOf(const FieldPatch& p)
{
    // Luma relief counts only where the mask at the probe is at least 0.2. The fringe quadrant at
    // 0.1 therefore ignores any luma slope.
    const double inside = p.atProbe[0] >= 0.2f ? 1 : 0;
    auto body = [](const Vec4& s) { return 4 * (0.65 * s[2] + 0.35 * s[1]); };
    return {body(p.slopeX), body(p.slopeY), 4 * p.slopeX[3] * inside, 4 * p.slopeY[3] * inside,
            4 * p.slopeX[0],  4 * p.slopeY[0]};
}

// Expected vol3D result at a probe. A flat patch gives N = (0, 0, 1), so dot(N, Ld) = Ld[2] and
// dif is exactly 1, while rim and spc are both 0. The colour then changes only through ao. Large
// blur above 0.98 keeps ao at 1. At 0.3, ao = 0.55 + 0.45 x 0.5 = 0.775, which takes red 0.6 to
// 0.465.
V3 vol3DModel(const V3& col, const FieldPatch& p, double amt)
{
    const Slopes g = slopesOf(p);
    const V3 N = unit({-(g.bx * 7 + g.mx * 1.2 + g.lx * 1.8), -(g.by * 7 + g.my * 1.2 + g.ly * 1.8), 1});
    const V3 Ld = unit({-0.45, 0.55, 0.7});
    const V3 H = unit(add(Ld, {0, 0, 1}));
    const double dif = (0.3 + clamp01(dot(N, Ld))) / (0.3 + Ld[2]);
    const double rim = std::pow(1 - clamp01(N[2]), 1.6);
    const double spc = std::max(std::pow(clamp01(dot(N, H)), 40) - std::pow(H[2], 40), 0.0);
    const double Fb = p.atProbe[2];
    const double ao = Fb > 0.98 ? 1 : 0.55 + 0.45 * smooth(0, 0.6, Fb);
    const V3 lit = add(add(scale(col, dif * ao), scale(add(scale(col, 0.6), {0.4, 0.4, 0.4}), rim * 0.7)),
                       {spc * 0.55, spc * 0.55, spc * 0.55});
    // The blend weight follows the mask plus half the small blur. amt then scales it, so amt 0.5
    // moves halfway towards the lit colour.
    return mixV(col, lit, amt * smooth(0.02, 0.25, p.atProbe[0] + p.atProbe[1] * 0.5));
}

// make3DPM's lit body (no tube, no shadow) for straight colour c with alpha a; bv = body
// velocity x 1.6.
Vec4 litBodyModel(const V3& c, double a, const FieldPatch& p, double relief, const V3& bv = {0, 0, 0})
{
    const Slopes g = slopesOf(p);
    // Relief scales the tilt, and the silhouette does not enter. With relief 0 the normal is flat
    // and the blend weight is 0, so the result is c x a.
    const V3 N = unit({-(g.bx * 7.5 + g.lx * 2.2) * relief, -(g.by * 7.5 + g.ly * 2.2) * relief, 1});
    const double cm = std::max({c[0], c[1], c[2]});
    // Hue is the colour scaled so its largest channel is 1. Near-black colours fall back to white
    // rather than divide by almost nothing.
    const V3 hue = cm > 1e-3 ? scale(c, 1 / cm) : V3{1, 1, 1};
    // The key light leans against the body velocity. bv = (1, 0, 0) moves its x from -0.45 to
    // -0.95 before normalising.
    const V3 Lk = unit({-0.45 - 0.5 * bv[0], 0.62 - 0.5 * bv[1], 0.62});
    const V3 Lr = unit({0.75, 0.25, -0.35});
    const V3 Lf = unit({0.5, -0.3, 0.8});
    const double dk = std::max(dot(N, Lk), 0.0), df = std::max(dot(N, Lf), 0.0);
    const double wrapR = clamp01((dot(N, Lr) + 0.55) / 1.55);
    const double fres = std::pow(1 - std::max(N[2], 0.0), 2.5);
    const double h = std::max(dot(N, unit(add(Lk, {0, 0, 1}))), 0.0);
    const double coat = std::pow(h, 110), broad = std::pow(h, 14);
    // Occlusion from the large blur. 0.95 gives ao close to 1, while 0.7 gives t of about 0.53 and
    // ao of about 0.80.
    const double ao = 0.55 + 0.45 * smooth(0.45, 0.92, p.atProbe[2]);
    const V3 light = add(add(scale({1, 0.96, 0.9}, dk), scale({0.75, 0.85, 1}, df * 0.28)), {0.4, 0.4, 0.4});
    V3 lit = add(add(scale(times(c, light), ao), scale({1, 0.97, 0.92}, coat * 0.95 + broad * 0.18)),
                 scale(mixV({0.65, 0.8, 1}, hue, 0.65), fres * wrapR * 0.9));
    // Each channel goes through 1 - exp(-1.7 v), which maps any non-negative light into [0, 1).
    // For example, v = 1 becomes about 0.817.
    for (double& v : lit)
        v = 1 - std::exp(-v * 1.7);
    const double y = dot(lit, {0.299, 0.587, 0.114});
    // A factor of 1.18 pushes each channel 18% further from the luma grey, which raises
    // saturation.
    lit = mixV({y, y, y}, lit, 1.18);
    // Relief 0.9 blends 0.99 of the way to the lit colour, and 0.45 only 0.495 of the way. The
    // result is then premultiplied by a.
    const V3 r = scale(mixV(c, lit, clamp01(relief * 1.1)), a);
    return {float(r[0]), float(r[1]), float(r[2]), float(a)};
}

// std::to_string writes six decimals, so values reach the shader rounded to 1e-6. This is well
// inside the 2e-4 tolerance.
std::string glslVec(const V3& v, double w)
{
    return "vec4(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
           std::to_string(w) + ")";
}

class Studio3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        full_ = textures_.uniform({1, 1, 1, 1});
        empty_ = textures_.uniform({0, 0, 0, 0});
        // Large blur of 0.57 everywhere, so every point of this field lies on the rim tube's level
        // line.
        levelLine_ = textures_.uniform({1, 1, 0.57f, 0.5f});
        dome_ = textures_.add(zdtest::makeDomeField(kFieldSize));
        grey_ = textures_.uniform({0.5f, 0.5f, 0.5f, 1});
    }
    void TearDown() override { textures_.release(); }
    // The field over a grey input, with a body at rest unless a physics field is given.
    EvalInputs over(GLuint field, GLuint physics = 0) const
    {
        // Textures are bound to units 0, 1 and 5. When no physics field is given, the all-zero
        // texture stands in, which means no body velocity.
        return EvalInputs{{},
                          {{"fieldTexel", {1.f / kFieldSize, 1.f / kFieldSize}}},
                          {{"maskField", field, 1},
                           {"inputTexture", grey_, 0},
                           {"physField", physics ? physics : empty_, 5}}};
    }

    zdtest::TestTextures textures_;
    GLuint full_ = 0, empty_ = 0, levelLine_ = 0, dome_ = 0, grey_ = 0;
};

TEST_F(Studio3D, FlatFullFrameKeepsItsColour)
{
    // On the all-ones field the model's flat case holds for any amt and position, so the colour
    // must come back unchanged.
    zdtest::expectCases({
        {"vec4(vol3D(vec3(0.5), vec2(0.5), 0.3), 1.0)", {0.5f, 0.5f, 0.5f, 1}},
        {"vec4(vol3D(vec3(0.5), vec2(0.2, 0.7), 1.0), 1.0)", {0.5f, 0.5f, 0.5f, 1}},
        {"vec4(vol3D(vec3(0.9, 0.1, 0.4), vec2(0.5), 1.0), 1.0)", {0.9f, 0.1f, 0.4f, 1}},
    },
                        over(full_));
}

TEST_F(Studio3D, VolumeLeavesColourAloneBelowThresholdOrOutsideTheBody)
{
    // Zero tolerance in the first case means an amount of 0.001 must leave the colour exactly as
    // given.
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
    // Only the alpha of the premultiplied input must survive, and a fully transparent input must
    // stay exactly zero.
    EXPECT_GT(std::fabs(lit[0][0] - 0.5f), 0.01f) << "the dome's flank is not shaded";
    EXPECT_FLOAT_EQ(lit[1][3], 0.4f);
    EXPECT_TRUE(zdtest::near4(lit[2], {0, 0, 0, 0}, 0.f));
}

TEST_F(Studio3D, RimTubeOfZeroWidthIsTransparent)
{
    // The arguments shared by both calls, ending in the closing parenthesis that each expression
    // needs.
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
    // With no body in the field, the transparent pixel gets no shadow at all (tolerance 0). The
    // opaque grey keeps alpha 1 but is relit.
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
    // At 0.001 the wrapper must return the input exactly. At 1 it must move the result by more
    // than 1e-3.
    zdtest::expectCases({{"vec4(0.3, 0.2, 0.1, 0.5)", {0.3f, 0.2f, 0.1f, 0.5f}, 0.f}}, inputs, with3D);
    inputs.floats = {{"Studio_3D", 1.f}};
    const Vec4 finished = zdtest::evaluate1("vec4(0.3, 0.2, 0.1, 0.5)", inputs, with3D);
    EXPECT_FALSE(zdtest::near4(finished, {0.3f, 0.2f, 0.1f, 0.5f}, 1e-3f)) << "Studio 3D did not run at 1";
}

TEST_F(Studio3D, VolumeFollowsTheSilhouetteAndTheOcclusion)
{
    // Quadrant 0 tilts only through the silhouette. Quadrant 1 is fully covered but at large blur
    // 0.3. Quadrant 2 is below the 0.2 luma cut-off. Quadrant 3 carries body and luma slopes.
    const std::array<FieldPatch, 4> patches = {{
        {{0.6f, 1, 1, 0.5f}, {0.1f, 0, 0, 0}, {-0.06f, 0, 0, 0}},         // silhouette slope, deep inside
        {{1, 1, 0.3f, 0.5f}},                                               // flat, occluded
        {{0.1f, 0.1f, 0.15f, 0.5f}},                                        // flat, occluded, at the fringe
        {{1, 0.8f, 0.4f, 0.5f}, {0, 0.02f, 0.02f, 0}, {0, 0, 0, 0.03f}},  // body and luma slopes
    }};
    const V3 col = {0.6, 0.4, 0.3};
    struct Case {
        int quadrant;
        double amt;
    } cases[] = {{0, 1.0}, {0, 0.5}, {1, 1.0}, {2, 1.0}, {3, 1.0}, {3, 0.4}};
    std::vector<std::string> expressions;
    for (const Case& c : cases)
        expressions.push_back("vec4(vol3D(vec3(0.6, 0.4, 0.3), " + probeOf(c.quadrant) + ", " + std::to_string(c.amt) +
                              "), 1.0)");
    // One evaluation returns the results in the order of the expressions, so shaded[k] belongs to
    // cases[k].
    const std::vector<Vec4> shaded = zdtest::evaluate(expressions, over(textures_.add(makePatchField(patches))));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const V3 want = vol3DModel(col, patches[static_cast<size_t>(cases[k].quadrant)], cases[k].amt);
        EXPECT_TRUE(zdtest::near4(shaded[k], {float(want[0]), float(want[1]), float(want[2]), 1}, 2e-4f))
            << expressions[k];
    }
    // By the model, 0.6 x 0.775 = 0.465, which is below the 0.48 bound.
    EXPECT_LT(shaded[2][0], 0.6f * 0.8f) << "occlusion darkens the flat, thinly covered place";
    EXPECT_GT(std::fabs(shaded[0][0] - 0.6f), 0.02f) << "the silhouette alone tilts the surface";
}

TEST_F(Studio3D, Make3DLightsTheBodyFromTheUpperLeftWithItsReliefStrength)
{
    // Small and large blur both change by 0.02 per texel, giving bx = 4 x 0.02 = 0.08.
    const Vec4 rising{0, 0.02f, 0.02f, 0}, falling{0, -0.02f, -0.02f, 0};  // both blurs
    const std::array<FieldPatch, 4> patches = {{
        {{1, 1, 0.7f, 0.5f}},                          // flat, partly occluded
        {{1, 1, 0.95f, 0.5f}, rising, falling},        // higher to the right and down: faces up and left
        {{1, 1, 0.95f, 0.5f}, falling, rising},        // faces down and right
        {{1, 1, 0.95f, 0.5f}, {0, 0, 0, 0.03f}, {}},   // luma relief only
    }};
    const V3 c = {0.5, 0.35, 0.2};
    struct Case {
        int quadrant;
        double alpha, relief;
    } cases[] = {{0, 1, 0.9}, {1, 1, 0.9}, {2, 1, 0.9}, {3, 1, 0.9}, {1, 0.6, 0.9}, {1, 1, 0.45}};
    std::vector<std::string> expressions;
    for (const Case& k : cases)
        expressions.push_back("make3DPM(" + glslVec(scale(c, k.alpha), k.alpha) + ", " + probeOf(k.quadrant) + ", " +
                              std::to_string(k.relief) + ", 0.0, 0.0)");
    const GLuint field = textures_.add(makePatchField(patches));
    const std::vector<Vec4> lit = zdtest::evaluate(expressions, over(field));
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_TRUE(zdtest::near4(lit[k],
                                  litBodyModel(c, cases[k].alpha, patches[static_cast<size_t>(cases[k].quadrant)],
                                               cases[k].relief),
                                  2e-4f))
            << expressions[k];
    auto brightness = [](const Vec4& v) { return v[0] + v[1] + v[2]; };
    // Quadrant 1's unnormalised normal is (-0.54, 0.54, 1) at relief 0.9, close to the key light's
    // direction. Quadrant 2's is the mirror image, so it must come out clearly darker.
    EXPECT_GT(brightness(lit[1]), brightness(lit[2]) + 0.3f) << "the key light comes from the upper left";

    // A body moving right swings the key light further left.
    const std::vector<Vec4> swung =
        zdtest::evaluate({expressions[1], expressions[2]}, over(field, textures_.uniform({0.625f, 0, 0, 0})));
    for (size_t k = 0; k < 2; ++k)
        EXPECT_TRUE(zdtest::near4(swung[k], litBodyModel(c, 1, patches[k + 1], 0.9, {1, 0, 0}), 2e-4f))
            << expressions[k + 1];
}

// Body (large blur 1) over uv 0.25 .. 0.75 of a 64 x 64 nearest-filtered field, nothing outside.
GLuint makeSquareBodyField()
{
    constexpr int side = 64;
    std::vector<float> texels;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // Texels 16 to 47 span uv 0.25 to 0.75 exactly, each 1/64 wide.
            const float b = (i >= 16 && i < 48 && j >= 16 && j < 48) ? 1.f : 0.f;
            texels.insert(texels.end(), {b, b, b, 0.5f});
        }
    return zdtest::makeFloatTexture(side, side, texels);
}

TEST_F(Studio3D, ShadowFallsDownAndRightAwayFromTheKeyLight)
{
    struct Case {
        const char* where;
        float u, v;
        // 0.63 = 0.7 x 0.9 and 0.385 = 0.7 x 0.55. The corner probes at 0.752 and 0.248 fall in
        // texels 48 and 15, just outside the body.
        float alpha;  // 0.7 x (0.55 drop + 0.35 contact) where each finds the body
    } cases[] = {
        {"just below right of the corner: drop and contact shadow", 0.752f, 0.248f, 0.63f},
        {"below right of the corner: drop shadow only", 0.76f, 0.24f, 0.385f},
        {"right of the body", 0.76f, 0.5f, 0.385f},
        {"below the body", 0.5f, 0.24f, 0.385f},
        {"far below right", 0.8f, 0.2f, 0.f},
        {"above left of the corner", 0.24f, 0.76f, 0.f},
        {"left of the body", 0.24f, 0.5f, 0.f},
        {"above the body", 0.5f, 0.76f, 0.f},
        {"above right of the corner", 0.76f, 0.76f, 0.f},
        {"below left of the corner", 0.24f, 0.24f, 0.f},
    };
    std::vector<zdtest::EvalCase> expected;
    for (const Case& c : cases)
        expected.push_back({"make3DPM(vec4(0.0), vec2(" + std::to_string(c.u) + ", " + std::to_string(c.v) +
                                "), 0.9, 0.0, 0.7)",
                            {0, 0, 0, c.alpha}});
    // fieldTexel of 1/64 matches this field's size rather than kFieldSize.
    const EvalInputs inputs{{},
                            {{"fieldTexel", {1.f / 64.f, 1.f / 64.f}}},
                            {{"maskField", textures_.add(makeSquareBodyField()), 1}, {"inputTexture", grey_, 0}}};
    zdtest::expectCases(expected, inputs);
}

// Input whose columns change within 0.015 uv right of x = 0.49: blue at 0.49, `inside` from 0.5
// to 0.53, red beyond.
GLuint makeEdgeInput(const Vec4& inside)
{
    constexpr int w = 64, h = 4;
    std::vector<float> texels;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Columns 32 and 33 cover uv 0.5 to 0.53125. Column 31, centred at about 0.492, is
            // blue.
            const Vec4 c = i < 32 ? Vec4{0, 0, 1, 1} : i < 34 ? inside : Vec4{1, 0, 0, 1};
            texels.insert(texels.end(), c.begin(), c.end());
        }
    return zdtest::makeFloatTexture(w, h, texels);
}

TEST_F(Studio3D, TubeTakesTheEffectColourWhereItCoversElseTheInputJustInside)
{
    // The large blur rises to the right through the tube's level line at x = 0.49: inwards is +x.
    std::vector<float> texels;
    for (int j = 0; j < kFieldSize; ++j)
        for (int i = 0; i < kFieldSize; ++i)
            texels.insert(texels.end(), {1.f, 1.f, 0.57f + 0.5f * ((i + 0.5f) / kFieldSize - 0.49f), 0.5f});
    const GLuint field = textures_.add(zdtest::makeFloatTexture(kFieldSize, kFieldSize, texels, true));
    // One program for every case: the effect colour and the tint come in as uniforms.
    const zdtest::EvalProgram program{"uniform float effectR, effectG, effectB, effectA, tintR, tintG, tintB;\n"
                                      "vec4 tube(vec3 tint) { return over(rimTube3(vec2(0.49, 0.5), 0.6, tint * 0.3,\n"
                                      "    tint * 1.15 + 0.05, vec3(1.0), 0.9, 0.35, 0.55),\n"
                                      "    vec4(effectR, effectG, effectB, effectA)); }",
                                      {false, false, false, false}};
    const std::vector<std::string> expressions = {
        "make3DPM(vec4(effectR, effectG, effectB, effectA), vec2(0.49, 0.5), 0.0, 0.6, 0.0)",  // the finish
        "tube(vec3(tintR, tintG, tintB))",                                     // the tube it must show
        "tube(vec3(0.0, 0.0, 1.0))",                                           // with the pixel's own input
    };
    struct Case {
        const char* what;
        bool clearInside;  // the input just inside is transparent, else green
        Vec4 fx;
        std::array<float, 3> tint;
    } cases[] = {
        {"opaque effect", false, {0.9f, 0.45f, 0, 1}, {0.9f, 0.45f, 0}},
        {"effect covering a little more than a quarter", false, {0.27f, 0.09f, 0, 0.3f}, {0.9f, 0.3f, 0}},
        {"effect covering a quarter: input inside", false, {0.2f, 0.05f, 0, 0.25f}, {0, 1, 0}},
        {"no effect: input inside", false, {0, 0, 0, 0}, {0, 1, 0}},
        {"no effect, input transparent inside: grey", true, {0, 0, 0, 0}, {0.6f, 0.6f, 0.6f}},
    };
    const GLuint greenInside = textures_.add(makeEdgeInput({0, 1, 0, 1}));
    const GLuint clearInside = textures_.add(makeEdgeInput({0, 0, 0, 0}));
    for (const Case& c : cases) {
        const EvalInputs inputs{{{"time", 1.5f},
                                 {"effectR", c.fx[0]}, {"effectG", c.fx[1]}, {"effectB", c.fx[2]}, {"effectA", c.fx[3]},
                                 {"tintR", c.tint[0]}, {"tintG", c.tint[1]}, {"tintB", c.tint[2]}},
                                {{"fieldTexel", {1.f / kFieldSize, 1.f / kFieldSize}}},
                                {{"maskField", field, 1}, {"inputTexture", c.clearInside ? clearInside : greenInside, 0}}};
        const std::vector<Vec4> out = zdtest::evaluate(expressions, inputs, program);
        // The finish must match the tube drawn with the expected tint to within 1e-5.
        EXPECT_TRUE(zdtest::near4(out[0], out[1], 1e-5f)) << c.what;
        EXPECT_GT(out[1][3], 0.5f) << c.what << ": the tube covers the probe";
        // The probe's own input is blue, and a tube tinted with it must differ by more than 0.05.
        // This shows the finish did not take that colour.
        EXPECT_FALSE(zdtest::near4(out[2], out[1], 0.05f)) << c.what << ": the input at the pixel itself would show";
    }
}

}  // namespace
