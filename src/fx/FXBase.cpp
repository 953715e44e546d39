/*
 * Sets up the framework around an effect's body. SetupFX runs after the effect added its own
 * parameters: it appends the framework's parameters, notes them, gives every parameter a display
 * name, derives the composition switches and composes the main program from the body with its line
 * numbering. EnablePre and EnableState may come before or after SetupFX, because composing the
 * variant texts waits until the body is known. findFrameworkParameters then keeps pointers to the
 * parameters the pipeline reads by name.
 */
#include "fx/FXBase.h"

#include <algorithm>

#include "fx/BodyLines.h"
#include "fx/Composition.h"
#include "glsl/Embedded.h"

using namespace ffgl;
using ffglqs::ParamOption;
using ffglqs::ParamRange;

FXBase::FXBase() : compositeText_(glsl::composite) {}
FXBase::~FXBase() = default;

void FXBase::SetupFX(const std::string& body, int make3D, int autoMaterialPreset, int maskPreset)
{
    // Out-of-range presets are clamped: 12 becomes 9 and -1 becomes 0.
    autoMaterialPreset_ = std::clamp(autoMaterialPreset, 0, 9);
    make3D_ = make3D != 0;
    // The parameter count before the framework adds its own, so only those appended from here on
    // get the framework's notes.
    const unsigned firstFrameworkParameter = GetNumParams();
    addFrameworkParameters(make3D, maskPreset);
    noteFrameworkParameters(firstFrameworkParameter);
    // Covers every parameter, the effect's own included: "Motion_Sens" shows as "Motion Sens".
    setDisplayNames();

    // A body that mentions bodyVel or inertia after its declaration comment gets no generic drift;
    // the flag is kept for GenericInertia() and the switches.
    genericInertia_ = !fx::bodyUsesPhysics(body);
    switches_.genericInertia = genericInertia_;
    switches_.make3D = make3D_;
    switches_.motionReveal = motionControls_;
    switches_.brand = brand_;
    // Compiler messages count the body's lines as its file does.
    SetFragmentShader(fx::composeMainText(fx::withBodyLineNumbers(body), switches_));
    composedFinishes_ = fx::composedFinishes(switches_, body);
    // Stored before composeVariantTexts, which does nothing while body_ is empty.
    body_ = body;
    composeVariantTexts();
    // Runs after the framework parameters were added, so their pointers are found.
    findFrameworkParameters();
}

void FXBase::SetupFX(const embedded::GlslFile& body, int make3D, int autoMaterialPreset, int maskPreset)
{
    SetupFX(std::string(body.text), make3D, autoMaterialPreset, maskPreset);
    // With an empty embedded name or FX_SHADER_DIR unset, reload stays off.
    bodyReload_.watch(body.name);
}

void FXBase::EnablePre(const fx::PreSettings& settings)
{
    temporal_.enablePre(settings);
    // Composes at once if SetupFX already ran; otherwise SetupFX composes the text later.
    composeVariantTexts();
}

void FXBase::EnableState(const fx::StateSettings& settings)
{
    temporal_.enableState(settings);
    composeVariantTexts();
}

void FXBase::EnableHistory(int echoCount, const fx::HistorySettings& settings)
{
    temporal_.enableHistory(echoCount, settings);
}

void FXBase::SpecialiseAtZero(const std::string& parameter)
{
    // A name already listed or beyond kMaxZeroable is dropped: with "A" and "B" listed, "C" is
    // ignored.
    if (static_cast<int>(zeroable_.size()) < kMaxZeroable &&
        std::find(zeroable_.begin(), zeroable_.end(), parameter) == zeroable_.end())
        zeroable_.push_back(parameter);
}

// Until SetupFX has the body there is nothing to compose; it calls this again.
void FXBase::composeVariantTexts()
{
    if (body_.empty())
        return;
    // Each variant text is composed once; enabling it again keeps the existing text. The numbered
    // body lets compiler messages name the body file's lines.
    if (temporal_.settings().pre && preText_.empty())
        preText_ = fx::composePrePassText(fx::withBodyLineNumbers(body_));
    if (temporal_.settings().state && stateText_.empty())
        stateText_ = fx::composeStateText(fx::withBodyLineNumbers(body_));
}

void FXBase::findFrameworkParameters()
{
    const std::pair<const ffglqs::Param**, const char*> table[] = {
        {&framework_.renderScale, "Render_Scale"}, {&framework_.maskSource, "Mask_Source"},
        {&framework_.scope, "Scope"},              {&framework_.lumaKey, "Luma_Key"},
        {&framework_.edgeSmooth, "Edge_Smooth"},   {&framework_.motionMode, "Motion_Mode"},
        {&framework_.motion, "Motion"},            {&framework_.motionSens, "Motion_Sens"},
        {&framework_.motionDecay, "Motion_Decay"}, {&framework_.inertia, "Inertia"},
        {&framework_.delay, "Delay"},
        {&framework_.debris, "Debris"},            {&framework_.collide, "Collide"},
        {&framework_.ground, "Ground"},            {&framework_.material, "Material"},
        {&framework_.studio3D, "Studio_3D"},
    };
    // A name the effect's setup left out leaves its pointer null.
    for (const auto& [slot, name] : table)
        *slot = GetParam(name).get();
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
    // Mask preset 2 starts on Full Frame; any other preset starts on Person.
    AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskPreset == 2 ? 0 : 1));
    // Only mask preset 1 starts on Luma Key.
    AddParam(ParamOption::Create("Mask_Source", {"Alpha (VekAlpha)", "Luma Key"}, maskPreset == 1 ? 1 : 0));
    AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
    AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
}

namespace {

struct ParameterNote {
    const char* name;
    const char* unit;
    const char* help;
};

// Matched to parameters by exact name; units and help text go to SetParamNote.
const ParameterNote kFrameworkNotes[] = {
    {"Motion_Mode", "", "Motion: the effect shows where the picture moves"},
    {"Motion", "", "With Motion Mode on: 1 shows the effect only where the picture moves, less elsewhere too"},
    {"Motion_Sens", "", "How small a change counts as motion"},
    {"Motion_Decay", "kept per 1/60 s", "How long motion lingers after the movement"},
    {"Studio_3D", "", "Relief lighting, rim and drop shadow on the keyed person"},
    {"Debris", "", "How readily the moving body's outline breaks into pieces (with a Material, Scope Person)"},
    {"Collide", "", "How much the pieces bounce off the body, the floor and the frame sides"},
    {"Ground", "", "Above 0.5 the pieces land on a floor at the bottom; at 0.5 or below they fall out"},
    {"Material", "", "How the pieces look, fly and die; None: no debris, Auto: the effect's choice"},
    {"Edge_Smooth", "", "Steadies a flickering key edge (0: the input's own edge)"},
    {"Inertia", "", "How far the effect drifts and overshoots with the body (up to 2% of the picture at 1)"},
    {"Scope", "", "Full Frame: the effect everywhere; Person: only on the keyed person"},
    {"Mask_Source", "", "How the person is keyed: by the input's alpha, or by a luma key"},
    {"Luma_Key", "luma", "With Mask Source Luma Key: the brightness above which a pixel is the person"},
    {"Render_Scale", "", "Renders the effect smaller and scales it up; Auto does so above about 10 megapixels"},
};

}  // namespace

// From `first` on: the framework's own parameters, whatever names the effect's share with them.
void FXBase::noteFrameworkParameters(unsigned first)
{
    // Compares each parameter from `first` on with every note, so an effect parameter with a
    // framework name added before `first` keeps no note.
    for (unsigned i = first; i < GetNumParams(); ++i)
        for (const ParameterNote& note : kFrameworkNotes)
            if (GetParamRecord(i)->name == note.name)
                SetParamNote(i, note.unit, note.help);
}

void FXBase::setDisplayNames()
{
    for (unsigned i = 0; i < GetNumParams(); ++i) {
        std::string display = GetParamRecord(i)->name;
        std::replace(display.begin(), display.end(), '_', ' ');
        SetParamDisplayName(i, display);
    }
}
