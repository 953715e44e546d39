#pragma once
// Specialised forms of the composed main program. The composed program holds every framework
// finish its switches allow and decides per pixel which run; a specialised form is the same text
// with the finishes a frame does not use compiled out, which costs nothing on a GPU that skips
// the untaken branches anyway but spares it their registers, and spares a renderer that runs both
// sides of every branch all of their work. Pure text and decision work: never touches GL.
#include <string>
#include <vector>

#include "fx/Composition.h"

namespace fx {

// The framework finishes a program carries, and which of the effect's parameters that may be
// fixed at 0 it holds as that constant (bit i: the i-th such parameter), so that the compiler drops
// what they gate.
struct FinishSet {
    bool inertiaTaps = false;   // the per-pixel nine-tap inertia low-pass
    bool inertiaField = false;  // the inertia low-pass read from the inertia field
    bool make3D = false;        // Studio 3D
    bool reveal = false;        // motion reveal
    unsigned zeroed = 0;

    bool operator==(const FinishSet& other) const
    {
        return inertiaTaps == other.inertiaTaps && inertiaField == other.inertiaField && make3D == other.make3D &&
               reveal == other.reveal && zeroed == other.zeroed;
    }
    bool operator!=(const FinishSet& other) const { return !(*this == other); }
};

// What the composed program of these switches carries (both low-passes with generic inertia).
FinishSet composedFinishes(const CompositionSwitches& switches, const std::string& body);

// The parameter values that decide which finishes a frame runs.
struct FinishControls {
    float studio3D = 0.0f;
    float motionMode = 0.0f;
    float motion = 0.0f;
    float inertia = 0.0f;
    bool inertiaPre = false;  // the frame takes the low-pass from the inertia field
    unsigned zeroNow = 0;     // bit i: the i-th parameter that may be fixed at 0 is exactly 0
};

// The smallest specialised form that draws this frame exactly as the composed program does:
// Studio 3D above 0.001, reveal with Motion_Mode above 0.5 and Motion above 0.001, one of the two
// low-passes (the field's whenever the taps are not needed: with Inertia at 0 neither runs), and
// the parameters that are 0 as constants.
FinishSet finishesForFrame(const FinishSet& composed, const FinishControls& controls);

// Every set finishesForFrame can return for this composed program and `zeroable` parameters that
// may be fixed at 0, in a fixed order.
std::vector<FinishSet> specialisedSets(const FinishSet& composed, int zeroable = 0);

// The composed main text (as composeMainText returns it) with the finishes outside `set` compiled
// out: their define lines set to 0, or a 0 define in front for a low-pass left out.
std::string specialisedText(const std::string& composedText, const FinishSet& set);

// A complete program text (parameter uniforms included) with each named parameter's
// "uniform float <name>;" line made "const float <name> = 0.0;".
std::string withParametersAtZero(const std::string& programText, const std::vector<std::string>& names);

}  // namespace fx
