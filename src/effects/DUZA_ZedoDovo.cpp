/*
 * Builds the block-glitch effect from one parameter table, then sets up its shader body with three
 * fixed setup values. Each table row becomes a parameter in row order, and its unit and help text
 * are attached right away. Volume_3D is then marked for specialisation at zero.
 */
#include "effects/DUZA_ZedoDovo.h"

#include "glsl/Embedded.h"

using ffglqs::ParamRange;

namespace {

// One row per parameter: its default value, its range, and two texts stored in the host record for
// a person at the controls.
struct RangeSpec {
    const char* name;
    float value;
    float min;
    float max;
    const char* unit;  // and one line of help, for hosts that show them
    const char* help;
};

constexpr RangeSpec kParameters[] = {
    {"Amount", 0.25f, 0.0f, 1.0f, "", "Chance that a block is corrupted in each tick"},
    {"Block", 0.05f, 0.01f, 0.3f, "x picture height", "Edge of the square blocks, a fraction of the picture height"},
    {"Rate", 2.0f, 0.0f, 10.0f, "ticks per second", "How often the pattern of corrupted blocks changes"},
    {"Smear", 0.5f, 0.0f, 1.0f, "", "How far a corrupted block reaches for the content it copies"},
    {"Hue_Shift", 0.15f, 0.0f, 1.0f, "x hue circle", "Largest hue rotation of a corrupted block"},
    {"Volume_3D", 0.0f, 0.0f, 1.0f, "", "Volume shading of the result"},
    {"Mix", 1.0f, 0.0f, 1.0f, "", "From the untouched input (0) to the full effect (1)"},
};

constexpr int kMake3D = 1;
constexpr int kAutoMaterialDigital = 9;
constexpr int kMaskPresetFullFrameAlpha = 2;

}  // namespace

DUZA_ZedoDovo::DUZA_ZedoDovo()
{
    // The index AddParam returns goes straight to SetParamNote, which ignores an index past the
    // record list.
    for (const RangeSpec& p : kParameters)
        SetParamNote(AddParam(ParamRange::Create(p.name, p.value, {p.min, p.max})), p.unit, p.help);
    SetupFX(glsl::file::zedodovo_body, kMake3D, kAutoMaterialDigital, kMaskPresetFullFrameAlpha);
    // At 0 the volume shading of the finish is off: the program drawn then leaves it out.
    SpecialiseAtZero("Volume_3D");
}

DUZA_ZedoDovo::~DUZA_ZedoDovo() = default;
