#include "fx/FXBase.h"

#include <algorithm>

#include "fx/Composition.h"
#include "glsl/Embedded.h"

using namespace ffgl;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

FXBase::FXBase() : compositeText_(glsl::composite) {}
FXBase::~FXBase() = default;

void FXBase::BeforeMainDraw() { baseHooksReached_ |= kBeforeMainDraw; }
void FXBase::AfterMainDraw() { baseHooksReached_ |= kAfterMainDraw; }
void FXBase::AfterAnalysis() { baseHooksReached_ |= kAfterAnalysis; }
void FXBase::BrandBeforeDraw(GLuint) { baseHooksReached_ |= kBrandBefore; }
void FXBase::BrandAfterDraw() { baseHooksReached_ |= kBrandAfter; }

void FXBase::EnablePre(float preScale, double pixelBudget, int fixedWidth, int fixedHeight)
{
    temporal_.preEnabled = true;
    temporal_.preScale = preScale;
    temporal_.prePixelBudget = pixelBudget;
    temporal_.preFixedWidth = fixedWidth;
    temporal_.preFixedHeight = fixedHeight;
}

void FXBase::EnableState(float stateScale, int iterations)
{
    temporal_.stateEnabled = true;
    temporal_.stateScale = stateScale;
    temporal_.stateIterations = iterations;
}

void FXBase::EnableHistory(int echoCount, float echoScale, float captureInterval)
{
    temporal_.echoCount = std::clamp(echoCount, 1, 4);
    temporal_.echoScale = echoScale;
    temporal_.captureInterval = captureInterval;
}

void FXBase::SetupFX(const std::string& body, int make3D, int autoMaterialPreset, int maskPreset)
{
    autoMaterialPreset_ = std::clamp(autoMaterialPreset, 0, 9);
    make3D_ = make3D != 0;
    addFrameworkParameters(make3D, maskPreset);
    setDisplayNames();

    genericInertia_ = !fx::bodyUsesPhysics(body);
    fx::CompositionSwitches switches;
    switches.genericInertia = genericInertia_;
    switches.make3D = make3D_;
    switches.motionReveal = motionControls_;
    switches.brand = brand_;
    SetFragmentShader(fx::composeMainText(body, switches));
    if (temporal_.preEnabled)
        preText_ = fx::composePrePassText(body);
    if (temporal_.stateEnabled)
        stateText_ = fx::composeStateText(body);
}

void FXBase::addFrameworkParameters(int make3D, int maskPreset)
{
    // An effect that declares its own Motion_Sens drives motion itself.
    motionControls_ = !GetParam("Motion_Sens");
    if (motionControls_) {
        AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
        AddParam(ParamRange::Create("Motion", 1.0f, {0.0f, 1.0f}));
        AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.0f, 1.0f}));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
        motionAnalysis_ = true;
    }
    if (make3D != 0)
        AddParam(ParamRange::Create("Studio_3D", 0.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Debris", 0.35f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Collide", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Ground", 1.0f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Material",
                                 {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
                                  "Light", "Sparks", "Sand Dust", "Digital"},
                                 0));
    AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.0f, 1.0f}));
    AddParam(ParamRange::Create("Inertia", 1.0f, {0.0f, 2.0f}));
    AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskPreset == 2 ? 0 : 1));
    AddParam(ParamOption::Create("Mask_Source", {"Alpha (VekAlpha)", "Luma Key"}, maskPreset == 1 ? 1 : 0));
    AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
}

void FXBase::setDisplayNames()
{
    for (unsigned i = 0; i < GetNumParams(); ++i) {
        std::string display = GetParamRecord(i)->name;
        std::replace(display.begin(), display.end(), '_', ' ');
        SetParamDisplayName(i, display);
    }
}
