#pragma once
// FXBase, the effect framework: after an effect has added its own parameters, SetupFX appends the
// framework's parameters, sets the framework flags and composes the effect body into the main
// fragment program. Rendering runs the frame pipeline around that program.
#include <string>

#include "ffgl/FrameClock.h"
#include "ffgl/ffglqs/Effect.h"
#include "fields/AnalysisFields.h"
#include "fx/RenderScale.h"
#include "gpu/TargetPool.h"

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    FFResult Init() override;
    FFResult Render(ProcessOpenGLStruct* frame) override;
    void Clean() override;

    // Framework flags fixed at construction.
    bool MotionControls() const { return motionControls_; }
    bool MotionAnalysis() const { return motionAnalysis_; }
    bool GenericInertia() const { return genericInertia_; }
    bool Make3D() const { return make3D_; }
    bool Brand() const { return brand_; }
    int AutoMaterialPreset() const { return autoMaterialPreset_; }
    const std::string& PrePassText() const { return preText_; }
    const std::string& StateText() const { return stateText_; }

    // Extension hooks: empty here; the pipeline calls one only when a subclass overrides it.
    virtual void BeforeMainDraw();
    virtual void AfterMainDraw();
    virtual void AfterAnalysis();
    virtual void BrandBeforeDraw(GLuint mainProgram);
    virtual void BrandAfterDraw();

protected:
    // Mask presets: 1 = Person scope keyed on luma; 2 = Full Frame on alpha; others = Person on alpha.
    void SetupFX(const std::string& body, int make3D, int autoMaterialPreset, int maskPreset);

    // Temporal capabilities, switched on by an effect before SetupFX.
    void EnablePre(float preScale = 0.5f, double pixelBudget = 1036800.0, int fixedWidth = 0, int fixedHeight = 0);
    void EnableState(float stateScale = 1.0f, int iterations = 1);
    void EnableHistory(int echoCount, float echoScale = 0.5f, float captureInterval = 0.1f);

    bool brand_ = false;
    bool motionAnalysis_ = false;
    // Fragment text of the render-scale upscale (replaceable, e.g. by tests).
    std::string compositeText_;

private:
    enum Hook : unsigned { kBeforeMainDraw = 1, kAfterMainDraw = 2, kAfterAnalysis = 4, kBrandBefore = 8, kBrandAfter = 16 };
    bool hookOverridden(Hook h) const { return (baseHooksReached_ & h) == 0; }
    void addFrameworkParameters(int make3D, int maskPreset);
    void setDisplayNames();

    bool motionControls_ = false;
    bool genericInertia_ = true;
    bool make3D_ = false;
    int autoMaterialPreset_ = 0;
    std::string preText_;
    std::string stateText_;
    unsigned baseHooksReached_ = 0;  // base hooks mark themselves, so overridden ones are the rest

    struct TemporalSettings {
        bool preEnabled = false;
        float preScale = 0.5f;
        double prePixelBudget = 1036800.0;
        int preFixedWidth = 0, preFixedHeight = 0;
        bool stateEnabled = false;
        float stateScale = 1.0f;
        int stateIterations = 1;
        int echoCount = 0;
        float echoScale = 0.5f;
        float captureInterval = 0.1f;
    } temporal_;

    ffgl::BeatClock beatClock_;

    // ---- frame pipeline (FXBasePipeline.cpp) ----
    struct FrameContext;
    fields::StageConfig stageConfig() const;
    fields::FrameInputs frameInputs(const FFGLTextureStruct& input, const FrameContext& frame) const;
    bool chooseRenderScaleTarget(const FrameContext& frame);
    void drawMainPass(const FrameContext& frame, bool offscreen);
    void drawComposite(const FrameContext& frame);

    fields::AnalysisFields fields_;
    ffglex::Shader composite_;
    bool compositeFailed_ = false;
    ffglex::PoolSlot renderScaleSlot_ = nullptr;
    fx::ScaledSize renderScaleSize_;
    GLuint zeroTexture_ = 0;  // what revealField reads while no motion history exists
};
