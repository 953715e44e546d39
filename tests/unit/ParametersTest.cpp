// The framework's parameter block as SetupFX builds it, and the parameter value rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/DUZA_ZedoDovo.h"
#include "ffgl/FFGLTypes.h"
#include "support/ZedoDovoParameters.h"

using ffgl::FF_FAIL;
using ffgl::FF_SUCCESS;
using ffgl::FF_TYPE_OPTION;
using ffgl::FF_TYPE_STANDARD;

namespace {

// Collects each parameter's host-visible name in index order, so a whole layout can be checked
// with one vector comparison.
std::vector<std::string> names(const CFFGLPlugin& p)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < p.GetNumParams(); ++i)
        out.push_back(p.GetParamRecord(i)->name);
    return out;
}

// A configurable effect for the SetupFX rules.
class TestEffect : public FXBase {
public:
    // Own parameters are added before SetupFX runs, so they take the first indices and the
    // framework block follows them. Each one is a 0-to-1 range that defaults to 0.5. The three
    // ints pass straight to SetupFX as make3D, material and mask preset.
    TestEffect(std::vector<std::string> ownParams, int make3D, int material, int maskPreset,
               const std::string& body = "void main() { fragColor = vec4(0.0); }")
    {
        for (const auto& n : ownParams)
            AddParam(ffglqs::ParamRange::Create(n, 0.5f, {0.0f, 1.0f}));
        SetupFX(body, make3D, material, maskPreset);
    }
};

// The ten framework parameters these tests expect at the end of every layout. They follow
// Studio_3D, or follow the motion group when make3D is 0.
const std::vector<std::string> kFrameworkTail = {"Debris", "Collide", "Ground", "Material", "Edge_Smooth",
                                                 "Inertia", "Scope", "Mask_Source", "Luma_Key", "Render_Scale"};

}  // namespace

// Checks every index against the expected table: name, display name, type, and the default both as
// recorded and as read back. Range limits are compared only for standard parameters, and option
// values must equal their position (0, 1, 2, ...).
TEST(ZedoDovoParameters, HostSeesTwentyTwoParametersInOrder)
{
    const auto& expected = zdtest::zedoDovoParameters();
    DUZA_ZedoDovo effect;
    ASSERT_EQ(effect.GetNumParams(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        const HostParamRecord& r = *effect.GetParamRecord(i);
        const zdtest::ExpectedParam& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r.name, e.name);
        EXPECT_EQ(r.displayName, e.displayName);
        EXPECT_EQ(r.type, e.type);
        EXPECT_FLOAT_EQ(r.defaultValue, e.defaultValue);
        EXPECT_FLOAT_EQ(effect.GetFloatParameter(i), e.defaultValue);
        if (e.type == FF_TYPE_STANDARD) {
            EXPECT_FLOAT_EQ(r.range.min, e.minimum);
            EXPECT_FLOAT_EQ(r.range.max, e.maximum);
        }
        // The element names are compared for every parameter, so a parameter whose expected option
        // list is empty must also have an empty name list in its record.
        EXPECT_EQ(r.elementNames, std::vector<std::string>(e.options.begin(), e.options.end()));
        for (size_t k = 0; k < r.elementValues.size(); ++k)
            EXPECT_FLOAT_EQ(r.elementValues[k], static_cast<float>(k));
    }
    // Besides the table, checks the flags SetupFX derived for this effect: material preset 9, and
    // motion controls, motion analysis, generic inertia and 3D all on.
    EXPECT_EQ(effect.AutoMaterialPreset(), 9);
    EXPECT_TRUE(effect.MotionControls());
    EXPECT_TRUE(effect.MotionAnalysis());
    EXPECT_TRUE(effect.GenericInertia());
    EXPECT_TRUE(effect.Make3D());
}

TEST(SetupFX, MotionGroupIsLeftOutOnlyForAnExactMotionSensName)
{
    struct Case {
        std::vector<std::string> own;
        bool motionGroup;
    };
    // Only an own parameter named exactly Motion_Sens leaves out the four-parameter motion group.
    // A longer name that starts the same way does not, and the empty case keeps the group too.
    const Case cases[] = {
        {{}, true},
        {{"Speed"}, true},
        {{"Motion_Sensitivity"}, true},  // only the exact name counts
        {{"Motion_Sens"}, false},
    };
    for (const Case& c : cases) {
        TestEffect e(c.own, 1, 0, 0);
        std::vector<std::string> expected = c.own;
        // Builds the expected layout: own parameters, then the motion group if kept, then
        // Studio_3D (make3D is 1 here), then the framework tail.
        if (c.motionGroup)
            expected.insert(expected.end(), {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"});
        expected.push_back("Studio_3D");
        expected.insert(expected.end(), kFrameworkTail.begin(), kFrameworkTail.end());
        EXPECT_EQ(names(e), expected);
        EXPECT_EQ(e.MotionControls(), c.motionGroup);
        // The FX_MOTION_REVEAL define in the fragment shader must be present exactly when the
        // motion group is.
        EXPECT_EQ(e.GetFragmentShader().find("#define FX_MOTION_REVEAL 1") != std::string::npos, c.motionGroup)
            << "motion reveal follows the motion group";
    }
}

// With make3D 0 there is no Studio_3D, so every framework parameter after the motion group sits
// one index lower than in the 3D layout.
TEST(SetupFX, WithoutMake3DEveryLaterParameterMovesUp)
{
    TestEffect e({"A"}, 0, 0, 0);
    std::vector<std::string> expected = {"A", "Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"};
    expected.insert(expected.end(), kFrameworkTail.begin(), kFrameworkTail.end());
    EXPECT_EQ(names(e), expected);
    EXPECT_FALSE(e.Make3D());
}

TEST(SetupFX, MaskPresetsChooseScopeAndMaskSource)
{
    struct Case {
        int preset;
        float scope, maskSource;
    };
    // Presets 0 and 3, and the unknown -7, all give Scope 1 and Mask_Source 0. Only preset 1 sets
    // Mask_Source, and only preset 2 clears Scope.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 0}, {-7, 1, 0}};
    for (const Case& c : cases) {
        TestEffect e({}, 1, 0, c.preset);
        // The second argument, -1, differs from every expected value, so getting it back would
        // fail the check.
        EXPECT_FLOAT_EQ(e.ParamValue("Scope", -1), c.scope) << "preset " << c.preset;
        EXPECT_FLOAT_EQ(e.ParamValue("Mask_Source", -1), c.maskSource) << "preset " << c.preset;
    }
}

TEST(SetupFX, AutomaticMaterialPresetIsClamped)
{
    // Material presets outside 0..9 are clamped: 12 becomes 9 and -3 becomes 0, while 4 is kept as
    // given.
    EXPECT_EQ(TestEffect({}, 1, 12, 0).AutoMaterialPreset(), 9);
    EXPECT_EQ(TestEffect({}, 1, -3, 0).AutoMaterialPreset(), 0);
    EXPECT_EQ(TestEffect({}, 1, 4, 0).AutoMaterialPreset(), 4);
}

TEST(SetupFX, VariantTextsExistOnlyForTheVariantsAnEffectEnables)
{
    // The body defines both fxPre and fxState, yet a variant's text exists only if it was enabled.
    // An enabled variant's text must begin with its define.
    struct VariantEffect : FXBase {
        VariantEffect(bool pre, bool state)
        {
            if (pre)
                EnablePre();
            if (state)
                EnableState();
            SetupFX("vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\nvec4 fxState(vec2 p) { return vec4(0.0); }\n"
                    "void main() { fragColor = vec4(1.0); }",
                    1, 0, 0);
        }
    };
    const VariantEffect none(false, false), pre(true, false), both(true, true);
    EXPECT_TRUE(none.PrePassText().empty());
    EXPECT_TRUE(none.StateText().empty());
    // rfind starting at position 0 can only match at the start, so a result of 0 means the text
    // begins with the define.
    EXPECT_EQ(pre.PrePassText().rfind("#define FX_PRE 1\n", 0), 0u);
    EXPECT_TRUE(pre.StateText().empty());
    EXPECT_EQ(both.StateText().rfind("#define FX_STATE 1\n", 0), 0u);
}

TEST(SetupFX, TemporalPassesSwitchedOnAfterSetupFXGetTheirTextsTooAndKeepTheirSettings)
{
    // Here the passes are switched on after SetupFX. Their texts must still appear, and each
    // Enable call's settings must be kept unchanged.
    struct LateEffect : FXBase {
        LateEffect()
        {
            SetupFX("vec4 fxPre(vec2 p) { return vec4(p, 0.0, 1.0); }\nvec4 fxState(vec2 p) { return vec4(0.0); }\n"
                    "void main() { fragColor = vec4(1.0); }",
                    0, 0, 0);
            EnablePre(fx::PreSettings{0.25f, 5000.0, 96, 1});
            EnableState(fx::StateSettings{0.5f, 3});
            EnableHistory(7, fx::HistorySettings{0.25f, 0.3f});
        }
    };
    const LateEffect effect;
    EXPECT_EQ(effect.PrePassText().rfind("#define FX_PRE 1\n", 0), 0u);
    EXPECT_EQ(effect.StateText().rfind("#define FX_STATE 1\n", 0), 0u);
    const fx::TemporalSettings& s = effect.Temporal().settings();
    EXPECT_TRUE(s.pre);
    EXPECT_FLOAT_EQ(s.preSettings.scale, 0.25f);
    EXPECT_DOUBLE_EQ(s.preSettings.pixelBudget, 5000.0);
    EXPECT_EQ(s.preSettings.fixedWidth, 96);
    EXPECT_EQ(s.preSettings.fixedHeight, 1);
    EXPECT_TRUE(s.state);
    EXPECT_FLOAT_EQ(s.stateSettings.scale, 0.5f);
    EXPECT_EQ(s.stateSettings.iterations, 3);
    // EnableHistory was passed 7, but echoCount must read 4, the size of the ring.
    EXPECT_EQ(s.echoCount, 4) << "the ring has four targets";
    EXPECT_FLOAT_EQ(s.history.scale, 0.25f);
    EXPECT_FLOAT_EQ(s.history.captureInterval, 0.3f);
}

TEST(SetupFX, ZedoDovoSwitchesOnNoTemporalPass)
{
    // The shipped effect enables none of the temporal passes, so it has no pass texts and an echo
    // count of 0.
    const DUZA_ZedoDovo effect;
    const fx::TemporalSettings& s = effect.Temporal().settings();
    EXPECT_FALSE(s.pre);
    EXPECT_FALSE(s.state);
    EXPECT_EQ(s.echoCount, 0);
    EXPECT_TRUE(effect.PrePassText().empty());
    EXPECT_TRUE(effect.StateText().empty());
}

TEST(SetupFX, GenericInertiaFollowsTheBodyText)
{
    // The flag follows the body text. A lowercase mention in a comment leaves it off, and so does
    // a call to bodyVel. A comment spelling Inertia with a capital turns it on.
    EXPECT_FALSE(TestEffect({}, 1, 0, 0, "// follows the inertia\nvoid main() {}").GenericInertia());
    EXPECT_FALSE(TestEffect({}, 1, 0, 0, "void main() { vec2 v = bodyVel(vec2(0.5)); }").GenericInertia());
    EXPECT_TRUE(TestEffect({}, 1, 0, 0, "// Inertia\nvoid main() {}").GenericInertia());
}

TEST(SetupFX, AnEffectNameCollidingWithTheFrameworkKeepsBothAndLookupFindsTheEffects)
{
    // An own parameter named like a framework one is neither renamed nor dropped. Both copies
    // appear, and lookup by name returns the effect's 0.5 default because its copy has the lower
    // index.
    TestEffect e({"Debris"}, 1, 0, 0);
    unsigned count = 0;
    for (const auto& n : names(e))
        count += n == "Debris";
    EXPECT_EQ(count, 2u);
    EXPECT_FLOAT_EQ(e.ParamValue("Debris", -1), 0.5f) << "the effect's own parameter comes first";
}

TEST(ParameterValues, OptionsHoldTheHostsFloatOrTheFirstOptionWhenItNamesNoneAndRejectNonFinite)
{
    DUZA_ZedoDovo e;
    const unsigned material = 15;  // 12 options: None, Auto, ..., Digital
    struct Case {
        float set;
        bool accepted;
        float held;  // after the set, starting from 3
        const char* shown;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Any finite value is stored. From 0 to just below 12 it is held as given and shown as the
    // nearest option (11.9 shows Digital, 1.6 shows Fragment). A value of 12 or more, or -1 or
    // less, resets to 0. -0.5 is held and shows None. Infinities and NaN are rejected.
    const Case cases[] = {
        {11.0f, true, 11.0f, "Digital"},  {11.9f, true, 11.9f, "Digital"}, {12.0f, true, 0.0f, "None"},
        {1e9f, true, 0.0f, "None"},       {1e30f, true, 0.0f, "None"},     {-1.0f, true, 0.0f, "None"},
        {-1e30f, true, 0.0f, "None"},     {-0.5f, true, -0.5f, "None"},    {1.6f, true, 1.6f, "Fragment"},
        {0.0f, true, 0.0f, "None"},       {inf, false, 3.0f, "Solid"},     {-inf, false, 3.0f, "Solid"},
        {std::nanf(""), false, 3.0f, "Solid"}};
    for (const Case& c : cases) {
        // Each case starts from 3 (Solid), so a rejected set can be seen leaving the previous
        // value in place.
        ASSERT_EQ(e.SetFloatParameter(material, 3.0f), FF_SUCCESS);
        EXPECT_EQ(e.SetFloatParameter(material, c.set), c.accepted ? FF_SUCCESS : FF_FAIL) << "set " << c.set;
        EXPECT_FLOAT_EQ(e.GetFloatParameter(material), c.held) << "set " << c.set;
        EXPECT_EQ(e.GetParameterDisplay(material), c.shown) << "set " << c.set;
    }
    const unsigned motionMode = 7;  // 2 options
    // With two options, 1.6 is held and shown as the nearest existing option, Motion. 2.0 equals
    // the option count, so it resets to 0, No Motion.
    e.SetFloatParameter(motionMode, 1.6f);
    EXPECT_EQ(e.GetParameterDisplay(motionMode), "Motion") << "held, and shown as the nearest option there is";
    e.SetFloatParameter(motionMode, 2.0f);
    EXPECT_FLOAT_EQ(e.GetFloatParameter(motionMode), 0.0f);
    EXPECT_EQ(e.GetParameterDisplay(motionMode), "No Motion");
}

TEST(ParameterValues, RangesClampFiniteValuesAndRejectNaN)
{
    DUZA_ZedoDovo e;
    // Index 1 ranges from 0.01 to 0.3. A finite value outside the range is clamped to the nearer
    // limit: 1e30 gives 0.3 and -5 gives 0.01.
    const unsigned block = 1;
    EXPECT_EQ(e.SetFloatParameter(block, 0.2f), FF_SUCCESS);
    EXPECT_FLOAT_EQ(e.GetFloatParameter(block), 0.2f);
    EXPECT_EQ(e.SetFloatParameter(block, 1e30f), FF_SUCCESS);
    EXPECT_FLOAT_EQ(e.GetFloatParameter(block), 0.3f);
    EXPECT_EQ(e.SetFloatParameter(block, -5.0f), FF_SUCCESS);
    EXPECT_FLOAT_EQ(e.GetFloatParameter(block), 0.01f);
    EXPECT_EQ(e.SetFloatParameter(block, std::nanf("")), FF_FAIL);
    EXPECT_FLOAT_EQ(e.GetFloatParameter(block), 0.01f) << "a rejected value leaves the old one";
    // Index 22 is one past the last of the 22 parameters, so the set fails.
    EXPECT_EQ(e.SetFloatParameter(22, 0.5f), FF_FAIL);
}
