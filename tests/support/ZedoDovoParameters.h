/*
 * Lists the parameters a host should see, in host order, as a table built once and shared. A
 * parameter's position in the table is its index in host calls, which is how tests turn a name
 * into a number. Option entries carry one label per value.
 */
#pragma once
// The 22 parameters the host must see, in order: the effect's seven, then the framework's.
// Options report the range 0 .. count - 1 and element values 0, 1, 2, ...
#include <vector>

#include "ffgl/FFGLTypes.h"

namespace zdtest {

// options is empty for range parameters. For option parameters the maximum equals the label count
// minus one; Material has 12 labels and maximum 11.
struct ExpectedParam {
    const char* name;
    const char* displayName;
    FFUInt32 type;
    float minimum, maximum, defaultValue;
    std::vector<const char*> options;
};

inline const std::vector<ExpectedParam>& zedoDovoParameters()
{
    constexpr FFUInt32 kRange = ffgl::FF_TYPE_STANDARD;
    constexpr FFUInt32 kOption = ffgl::FF_TYPE_OPTION;
    // Order is significant: Amount is index 0 and Material 15. Inserting an entry shifts the index
    // of every entry after it.
    static const std::vector<ExpectedParam> table = {
        {"Amount", "Amount", kRange, 0, 1, 0.25f, {}},
        {"Block", "Block", kRange, 0.01f, 0.3f, 0.05f, {}},
        {"Rate", "Rate", kRange, 0, 10, 2.0f, {}},
        {"Smear", "Smear", kRange, 0, 1, 0.5f, {}},
        {"Hue_Shift", "Hue Shift", kRange, 0, 1, 0.15f, {}},
        {"Volume_3D", "Volume 3D", kRange, 0, 1, 0.0f, {}},
        {"Mix", "Mix", kRange, 0, 1, 1.0f, {}},
        {"Motion_Mode", "Motion Mode", kOption, 0, 1, 0, {"No Motion", "Motion"}},
        {"Motion", "Motion", kRange, 0, 1, 1.0f, {}},
        {"Motion_Sens", "Motion Sens", kRange, 0, 1, 0.6f, {}},
        {"Motion_Decay", "Motion Decay", kRange, 0, 0.99f, 0.92f, {}},
        {"Studio_3D", "Studio 3D", kRange, 0, 1, 0.0f, {}},
        {"Debris", "Debris", kRange, 0, 1, 0.35f, {}},
        {"Collide", "Collide", kRange, 0, 1, 1.0f, {}},
        {"Ground", "Ground", kRange, 0, 1, 1.0f, {}},
        {"Material", "Material", kOption, 0, 11, 0,
         {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks",
          "Sand Dust", "Digital"}},
        {"Edge_Smooth", "Edge Smooth", kRange, 0, 1, 0.8f, {}},
        {"Inertia", "Inertia", kRange, 0, 2, 1.0f, {}},
        {"Scope", "Scope", kOption, 0, 1, 0, {"Full Frame", "Person"}},
        {"Mask_Source", "Mask Source", kOption, 0, 1, 0, {"Alpha (VekAlpha)", "Luma Key"}},
        {"Luma_Key", "Luma Key", kRange, 0, 1, 0.12f, {}},
        {"Render_Scale", "Render Scale", kOption, 0, 3, 0, {"Auto", "Full", "75%", "50%"}},
    };
    // A reference to the static table, which stays valid for the life of the process.
    return table;
}

}  // namespace zdtest
