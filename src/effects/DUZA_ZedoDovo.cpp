#include "effects/DUZA_ZedoDovo.h"

#include "glsl/Embedded.h"

using ffglqs::ParamRange;

namespace {

struct RangeSpec {
    const char* name;
    float value;
    float min;
    float max;
};

constexpr RangeSpec kParameters[] = {
    {"Amount", 0.25f, 0.0f, 1.0f},     // chance that a block is corrupted in a tick
    {"Block", 0.05f, 0.01f, 0.3f},     // block edge, fraction of the image height
    {"Rate", 2.0f, 0.0f, 10.0f},       // ticks per second
    {"Smear", 0.5f, 0.0f, 1.0f},       // reach of the offset a block copies from
    {"Hue_Shift", 0.15f, 0.0f, 1.0f},  // largest hue rotation, fraction of the circle
    {"Volume_3D", 0.0f, 0.0f, 1.0f},   // volume shading of the result
    {"Mix", 1.0f, 0.0f, 1.0f},         // input (0) to full effect (1)
};

constexpr int kMake3D = 1;
constexpr int kAutoMaterialDigital = 9;
constexpr int kMaskPresetFullFrameAlpha = 2;

}  // namespace

DUZA_ZedoDovo::DUZA_ZedoDovo()
{
    for (const RangeSpec& p : kParameters)
        AddParam(ParamRange::Create(p.name, p.value, {p.min, p.max}));
    SetupFX(glsl::file::zedodovo_body, kMake3D, kAutoMaterialDigital, kMaskPresetFullFrameAlpha);
    // At 0 the volume shading of the finish is off: the program drawn then leaves it out.
    SpecialiseAtZero("Volume_3D");
}

DUZA_ZedoDovo::~DUZA_ZedoDovo() = default;
