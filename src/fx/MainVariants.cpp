/*
 * Decides which framework finishes a composed main program carries and which ones a given frame
 * needs, lists every combination that can arise, and rewrites the composed text into the matching
 * specialised form. composedFinishes sets the upper bound from the switches. finishesForFrame
 * narrows that bound each frame from the parameter values. specialisedSets lists the same space
 * ahead of time so each form can be prepared, and specialisedText and withParametersAtZero produce
 * the text for one set.
 */
#include "fx/MainVariants.h"

namespace fx {
namespace {

constexpr float kStudio3DThreshold = 0.001f;
constexpr float kMotionThreshold = 0.001f;

// Replaces only the first exact "#define <name> 1\n" line with its 0 form; text without that exact
// line (other spacing, another value) is left as it is.
void switchOff(std::string& text, const char* name)
{
    const std::string on = std::string("#define ") + name + " 1\n";
    const size_t at = text.find(on);
    if (at != std::string::npos)
        text.replace(at, on.size(), std::string("#define ") + name + " 0\n");
}

}  // namespace

FinishSet composedFinishes(const CompositionSwitches& switches, const std::string& body)
{
    FinishSet set;
    // Both low-passes are carried together, and only when the body does not use physics; which of
    // them runs is chosen per frame.
    set.inertiaTaps = set.inertiaField = switches.genericInertia && !bodyUsesPhysics(body);
    set.make3D = switches.make3D;
    set.reveal = switches.motionReveal;
    return set;
}

FinishSet finishesForFrame(const FinishSet& composed, const FinishControls& controls)
{
    FinishSet set;
    set.make3D = composed.make3D && controls.studio3D > kStudio3DThreshold;
    set.reveal = composed.reveal && controls.motionMode > 0.5f && controls.motion > kMotionThreshold;
    set.inertiaTaps = composed.inertiaTaps && controls.inertia > 0.0f && !controls.inertiaPre;
    // The field low-pass is kept whenever the taps are not chosen, even with Inertia at 0, so a
    // composed program with inertia always yields exactly one of the two.
    set.inertiaField = composed.inertiaField && !set.inertiaTaps;
    set.zeroed = controls.zeroNow;
    return set;
}

std::vector<FinishSet> specialisedSets(const FinishSet& composed, int zeroable)
{
    std::vector<FinishSet> sets;
    const bool inertia = composed.inertiaTaps || composed.inertiaField;
    // One pass of the outer loop for every bit mask of zeroable bits. Example: zeroable 2 with all
    // three finishes composed gives 4 x 2 x 2 x 2 = 32 sets.
    for (unsigned zeroed = 0; zeroed < (1u << zeroable); ++zeroed)
        for (int make3D = 0; make3D <= (composed.make3D ? 1 : 0); ++make3D)
            for (int reveal = 0; reveal <= (composed.reveal ? 1 : 0); ++reveal)
                for (int taps = 0; taps <= (inertia ? 1 : 0); ++taps) {
                    FinishSet set;
                    set.make3D = make3D == 1;
                    set.reveal = reveal == 1;
                    // With inertia, taps and field alternate so exactly one is set; without it,
                    // neither is.
                    set.inertiaTaps = inertia && taps == 1;
                    set.inertiaField = inertia && taps == 0;
                    set.zeroed = zeroed;
                    sets.push_back(set);
                }
    return sets;
}

std::string specialisedText(const std::string& composedText, const FinishSet& set)
{
    std::string text = composedText;
    if (!set.make3D)
        switchOff(text, "FX_MAKE_3D");
    if (!set.reveal)
        switchOff(text, "FX_MOTION_REVEAL");
    std::string leftOut;
    if (!set.inertiaTaps)
        leftOut += "#define FX_INERTIA_TAPS 0\n";
    if (!set.inertiaField)
        leftOut += "#define FX_INERTIA_FIELD 0\n";
    // Left-out low-passes get 0 defines placed before the whole text instead of an edit in place.
    return leftOut + text;
}

std::string withParametersAtZero(const std::string& programText, const std::vector<std::string>& names)
{
    std::string text = programText;
    for (const std::string& name : names) {
        const std::string declaration = "uniform float " + name + ";\n";
        const size_t at = text.find(declaration);
        // Only the first exact declaration of each name is replaced; a name whose line differs
        // keeps its uniform.
        if (at != std::string::npos)
            text.replace(at, declaration.size(), "const float " + name + " = 0.0;\n");
    }
    return text;
}

}  // namespace fx
