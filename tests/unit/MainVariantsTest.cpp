// Specialised forms of the composed main program: which finishes a frame needs, which forms exist,
// and their texts. (That each form draws what the composed program draws: MainPassEquivalence.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fx/MainVariants.h"
#include "glsl/Embedded.h"

namespace {

using fx::FinishControls;
using fx::FinishSet;

// These composition switches, with only the last one off, stand for this plugin's program in every
// test below.
const fx::CompositionSwitches kZedoDovoSwitches{true, true, true, false};
const FinishSet kEverything{true, true, true, true};

// Sets are compared as text, so a failing case prints which of the four finishes differ.
std::string describe(const FinishSet& s)
{
    return std::string("taps ") + (s.inertiaTaps ? "1" : "0") + " field " + (s.inertiaField ? "1" : "0") + " 3D " +
           (s.make3D ? "1" : "0") + " reveal " + (s.reveal ? "1" : "0");
}

TEST(MainVariants, TheComposedProgramCarriesWhatItsSwitchesAllow)
{
    // A main text carrying the comment "inertia handled here" drops both inertia finishes.
    // Switches with only the first one on leave just the inertia pair.
    EXPECT_EQ(fx::composedFinishes(kZedoDovoSwitches, "void main() {}"), kEverything);
    EXPECT_EQ(fx::composedFinishes(kZedoDovoSwitches, "// inertia handled here\nvoid main() {}"),
              (FinishSet{false, false, true, true}));
    EXPECT_EQ(fx::composedFinishes(fx::CompositionSwitches{true, false, false, false}, "void main() {}"),
              (FinishSet{true, true, false, false}));
}

struct FrameCase {
    const char* what;
    FinishControls controls;
    FinishSet expected;
};

// Studio_3D, Motion_Mode, Motion, Inertia, inertia-pre.
const FrameCase kFrames[] = {
    {"defaults", {0.0f, 0.0f, 1.0f, 1.0f, false}, {true, false, false, false}},
    {"large output", {0.0f, 0.0f, 1.0f, 1.0f, true}, {false, true, false, false}},
    {"inertia off", {0.0f, 0.0f, 1.0f, 0.0f, false}, {false, true, false, false}},
    {"Studio 3D at its threshold", {0.001f, 0.0f, 1.0f, 1.0f, false}, {true, false, false, false}},
    {"Studio 3D above it", {0.0011f, 0.0f, 1.0f, 1.0f, false}, {true, false, true, false}},
    {"Motion mode at one half", {0.0f, 0.5f, 1.0f, 1.0f, false}, {true, false, false, false}},
    {"motion on", {0.0f, 1.0f, 1.0f, 1.0f, false}, {true, false, false, true}},
    {"motion on at Motion's threshold", {0.0f, 1.0f, 0.001f, 1.0f, false}, {true, false, false, false}},
    {"everything", {1.0f, 1.0f, 0.5f, 2.0f, true}, {false, true, true, true}},
};

TEST(MainVariants, AFrameGetsTheFinishesItsControlsSwitchOnAndOneLowPass)
{
    // In each row, exactly one inertia finish is on. Taps are used by default, and the field when
    // inertia-pre is set or Inertia is 0. 3D needs Studio_3D above 0.001. Reveal needs Motion_Mode
    // above 0.5 and Motion above 0.001.
    for (const FrameCase& c : kFrames)
        EXPECT_EQ(describe(fx::finishesForFrame(kEverything, c.controls)), describe(c.expected)) << c.what;
}

TEST(MainVariants, AFinishTheComposedProgramLacksIsNeverAsked)
{
    // A finish missing from the composed set stays off, however the controls ask for it.
    const FinishSet no3D{true, true, false, true};
    const FinishSet noInertia{false, false, true, true};
    EXPECT_FALSE(fx::finishesForFrame(no3D, {1.0f, 0.0f, 1.0f, 1.0f, false}).make3D);
    const FinishSet frame = fx::finishesForFrame(noInertia, {0.0f, 0.0f, 1.0f, 1.0f, false});
    EXPECT_FALSE(frame.inertiaTaps || frame.inertiaField);
}

TEST(MainVariants, EveryFrameFindsItsFormAmongTheSpecialisedSets)
{
    for (const FinishSet& composed : {kEverything, FinishSet{true, true, false, true}, FinishSet{false, false, true, true},
                                      FinishSet{false, false, false, false}}) {
        // Taps or field count as one choice, so the number of forms is 2 to the number of choices.
        // kEverything gives 8 forms, and a set with no finishes gives 1. Every row's frame set
        // must be one of them.
        const auto sets = fx::specialisedSets(composed);
        const int dimensions = (composed.inertiaTaps ? 1 : 0) + (composed.make3D ? 1 : 0) + (composed.reveal ? 1 : 0);
        EXPECT_EQ(sets.size(), size_t{1} << dimensions) << describe(composed);
        for (const FrameCase& c : kFrames) {
            const FinishSet frame = fx::finishesForFrame(composed, c.controls);
            EXPECT_NE(std::find(sets.begin(), sets.end(), frame), sets.end()) << describe(composed) << ", " << c.what;
        }
    }
}

// One parameter that may be fixed at zero doubles the 8 forms to 16. zeroNow comes back as the
// frame set's zeroed field, and that set is among the 16.
TEST(MainVariants, ParametersThatMayBeFixedAtZeroDoubleTheFormsAndFollowTheirValues)
{
    EXPECT_EQ(fx::specialisedSets(kEverything, 1).size(), 16u);
    FinishControls controls{0.0f, 0.0f, 1.0f, 1.0f, false};
    controls.zeroNow = 1u;
    const FinishSet frame = fx::finishesForFrame(kEverything, controls);
    EXPECT_EQ(frame.zeroed, 1u);
    const auto sets = fx::specialisedSets(kEverything, 1);
    EXPECT_NE(std::find(sets.begin(), sets.end(), frame), sets.end());
}

TEST(MainVariants, AParameterAtZeroBecomesAConstant)
{
    const std::string text = "uniform float Mix;\nuniform float Volume_3D;\nuniform float XVolume_3D;\nvoid main() {}\n";
    // Only the exact declaration is replaced, so XVolume_3D stays a uniform. An unknown name
    // leaves the text unchanged.
    EXPECT_EQ(fx::withParametersAtZero(text, {"Volume_3D"}),
              "uniform float Mix;\nconst float Volume_3D = 0.0;\nuniform float XVolume_3D;\nvoid main() {}\n");
    EXPECT_EQ(fx::withParametersAtZero(text, {"Missing"}), text);
}

TEST(MainVariants, ASpecialisedTextSwitchesOffWhatItLeavesOutAndChangesNothingElse)
{
    // The composed text starts with two defines. The specialised text swaps these for a head that
    // sets every finish it leaves out to 0.
    const std::string composed = fx::composeMainText("void main() { fragColor = vec4(1.0); }", kZedoDovoSwitches);
    const std::string text = fx::specialisedText(composed, {true, false, false, true});
    const std::string expectedHead = "#define FX_INERTIA_FIELD 0\n#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n"
                                     "#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n";
    EXPECT_EQ(text.substr(0, expectedHead.size()), expectedHead);
    // After each head is cut off (the composed text's two lines, the specialised text's three),
    // the rest must match byte for byte.
    const size_t composedHead = std::string("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n").size();
    const size_t textHead = std::string("#define FX_INERTIA_FIELD 0\n#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n").size();
    EXPECT_EQ(text.substr(textHead), composed.substr(composedHead));

    const std::string field = fx::specialisedText(composed, {false, true, true, false});
    // rfind from position 0 equal to 0 is a starts-with test for the field form's head.
    EXPECT_EQ(field.rfind("#define FX_INERTIA_TAPS 0\n#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n"
                          "#define FX_MOTION_REVEAL 0\n", 0),
              0u);
    // The form with every finish is the composed text itself.
    EXPECT_EQ(fx::specialisedText(composed, kEverything), composed);
}

}  // namespace
