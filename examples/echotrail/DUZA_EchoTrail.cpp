#include "DUZA_EchoTrail.h"

#include "echotrail/Embedded.h"

using ffglqs::ParamRange;

namespace {

constexpr int kEchoCount = 4;
// Every temporal target at most half the output per axis: the echoes and the trail are seen
// soft or small, and the pre-pass (blurred anyway) is held to about 480 x 270 by its budget.
const fx::HistorySettings kHistory{0.5f};
const fx::StateSettings kState{0.5f, 1};
const fx::PreSettings kPre{0.5f, 480.0 * 270.0};

constexpr int kNo3D = 0;
constexpr int kNoAutoMaterial = 0;
constexpr int kMaskPresetPersonAlpha = 0;

}  // namespace

DUZA_EchoTrail::DUZA_EchoTrail()
{
    // Delay is read by name by the framework's echoes. Each parameter's unit and line of help are
    // for hosts that show them.
    SetParamNote(AddParam(ParamRange::Create("Delay", 0.15f, {0.0f, 1.0f})), "seconds", "Time between two echoes");
    SetParamNote(AddParam(ParamRange::Create("Echoes", 0.6f, {0.0f, 1.0f})), "", "Opacity of the echoes");
    SetParamNote(AddParam(ParamRange::Create("Trail", 0.5f, {0.0f, 1.0f})), "", "How long the trail lasts (0: none)");
    SetParamNote(AddParam(ParamRange::Create("Glow", 0.5f, {0.0f, 1.0f})), "", "The halo around the body");
    SetParamNote(AddParam(ParamRange::Create("Tint", 0.55f, {0.0f, 1.0f})), "x hue circle",
                 "Hue of the trail and the glow");
    SetParamNote(AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f})), "",
                 "From the untouched input (0) to the full effect (1)");
    EnablePre(kPre);
    EnableState(kState);
    EnableHistory(kEchoCount, kHistory);
    SetupFX(echotrail::file::echotrail_body, kNo3D, kNoAutoMaterial, kMaskPresetPersonAlpha);
}

DUZA_EchoTrail::~DUZA_EchoTrail() = default;
