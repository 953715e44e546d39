#pragma once
// FXBase, the effect framework: after an effect has added its own parameters, SetupFX appends the
// framework's parameters, sets the framework flags and composes the effect body into the main
// fragment program. Rendering runs the frame pipeline around that program.
#include <optional>
#include <string>
#include <vector>

#include "diag/InstanceDiagnostics.h"
#include "debris/DebrisBlock.h"
#include "ffgl/FrameClock.h"
#include "ffgl/ffglqs/Effect.h"
#include "fields/AnalysisFields.h"
#include "fields/InputGuard.h"
#include "fx/BodyReload.h"
#include "fx/Composition.h"
#include "fx/MainVariants.h"
#include "fx/RenderScale.h"
#include "fx/TemporalPasses.h"
#include "glsl/Embedded.h"
#include "gpu/BuildQueue.h"
#include "gpu/TargetPool.h"

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    // With FX_SHADER_DIR set, the body file's text draws from the start (where it builds).
    FFResult InitGL(const FFGLViewportStruct* viewport) override;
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
    // The name of the file the body was embedded from (empty for a body given as plain text).
    const std::string& BodyFileName() const { return bodyReload_.fileName(); }
    // The temporal passes an effect switched on, with their targets (tests, benchmarks).
    const fx::TemporalPasses& Temporal() const { return temporal_; }
    // The debris block, for tests and diagnostics (benchmarks count its pieces between frames).
    const debris::DebrisBlock& Debris() const { return debris_; }
    // The complete fragment text (SDK header included) of the program the last main pass drew, for
    // tests and benchmarks that look into it.
    const std::string& MainPassText() const { return mainPassText_; }
    bool ProgramsSettled() const override { return buildQueue_.empty(); }
    // The programs still to be built after initialise, one step a frame (tests, diagnostics).
    const ffglex::BuildQueue& Builds() const { return buildQueue_; }

    // Extension hooks for effects, all empty here (an effect that overrides one need not call it).
    // Main pass: right before and after its draw, with its uniforms, textures and target bound.
    virtual void BeforeMainDraw() {}
    virtual void AfterMainDraw() {}
    // After the analysis fields, with the host viewport restored.
    virtual void AfterAnalysis() {}
    // Only with the brand overlay switched on: around the main draw.
    virtual void BrandBeforeDraw(GLuint /*mainProgram*/) {}
    virtual void BrandAfterDraw() {}

protected:
    // Mask presets: 1 = Person scope keyed on luma; 2 = Full Frame on alpha; others = Person on alpha.
    void SetupFX(const std::string& body, int make3D, int autoMaterialPreset, int maskPreset);
    // A body embedded from a .glsl file (`glsl::file::name`): the same, and with FX_SHADER_DIR set
    // the effect reloads its body from that folder's file of the same name while it runs.
    void SetupFX(const embedded::GlslFile& body, int make3D, int autoMaterialPreset, int maskPreset);

    // Temporal passes, switched on in the effect's constructor (before or after SetupFX, always
    // before GL initialise): a reduced-size pre-pass drawn with the body's fxPre, state memory
    // updated with its fxState, and 1 to 4 echoes of past input frames (EnableHistory(0) switches
    // the echoes off again). An effect parameter named Delay, added before or after SetupFX, sets
    // the seconds between echo captures.
    void EnablePre(const fx::PreSettings& settings = {});
    void EnableState(const fx::StateSettings& settings = {});
    void EnableHistory(int echoCount, const fx::HistorySettings& settings = {});

    // While the named parameter of the effect is exactly 0, the main pass may draw a form of the
    // program that holds it as the constant 0, from which the compiler drops whatever it gates
    // (an effect's own finish at 0 then costs nothing, on any renderer). Before GL initialise; at
    // most kMaxZeroable parameters, each doubling the specialised programs built there.
    void SpecialiseAtZero(const std::string& parameter);
    static constexpr int kMaxZeroable = 2;

    bool brand_ = false;
    bool motionAnalysis_ = false;
    // Fragment text of the render-scale upscale (replaceable, e.g. by tests).
    std::string compositeText_;
    // Performance log and pass timing (rewired by tests before the first frame).
    diag::InstanceDiagnostics diagnostics_;
    // The debris pieces; the main pass draws into its effect target while it runs.
    debris::DebrisBlock debris_;

private:
    void addFrameworkParameters(int make3D, int maskPreset);
    void noteFrameworkParameters(unsigned first);
    void setDisplayNames();
    void findFrameworkParameters();
    void composeVariantTexts();
    // ---- body reload (FXBaseReload.cpp)
    // The programs of one body: the main program, then the state and pre-pass programs where the
    // effect runs them.
    struct BodyPrograms {
        struct Part {
            const char* what;
            std::string text;  // complete, SDK header included
            ffglex::Shader program;
        };
        std::string body;
        std::string mainText;  // composed, before the SDK's header
        std::vector<Part> parts;
        ffglex::Shader* find(const char* what);
        void release();
    };
    BodyPrograms composeBodyPrograms(const std::string& body) const;
    void composeTextsFrom(const std::string& body);
    bool buildBodyPrograms(BodyPrograms& programs, std::string& failure);
    std::string bodyFailure(const BodyPrograms::Part& part) const;
    void restartBodyReload();
    // A changed body file starts building its programs through the build queue, ahead of every
    // other job (a newer text replaces one still building).
    void lookAtBodyFile();
    void preferPendingBody();
    void dropPendingBody();
    // Once the queue is done with a changed body's programs: true when they took over.
    bool adoptBuiltBody();

    std::optional<BodyPrograms> pendingBody_;  // a changed body while its programs build
    std::string builtBody_;  // the body the programs that draw were built from
    bool motionControls_ = false;
    bool genericInertia_ = true;
    bool make3D_ = false;
    int autoMaterialPreset_ = 0;
    fx::CompositionSwitches switches_;
    std::string body_;  // as the effect gave it, for variants switched on after SetupFX
    fx::BodyReload bodyReload_;
    std::string preText_;
    std::string stateText_;

    // The framework parameters the pipeline reads every frame, found once by name (null when an
    // effect's setup left one out).
    struct FrameworkParams {
        const ffglqs::Param* renderScale = nullptr;
        const ffglqs::Param* maskSource = nullptr;
        const ffglqs::Param* scope = nullptr;
        const ffglqs::Param* lumaKey = nullptr;
        const ffglqs::Param* edgeSmooth = nullptr;
        const ffglqs::Param* motionMode = nullptr;
        const ffglqs::Param* motion = nullptr;
        const ffglqs::Param* motionSens = nullptr;
        const ffglqs::Param* motionDecay = nullptr;
        const ffglqs::Param* inertia = nullptr;
        const ffglqs::Param* delay = nullptr;  // the effect's own, when it has one
        const ffglqs::Param* debris = nullptr;
        const ffglqs::Param* collide = nullptr;
        const ffglqs::Param* ground = nullptr;
        const ffglqs::Param* material = nullptr;
        const ffglqs::Param* studio3D = nullptr;
    } framework_;

    ffgl::BeatClock beatClock_;

    // ---- frame pipeline (FXBasePipeline.cpp) ----
    struct FrameContext;
    // A specialised form of the main program (see fx/MainVariants.h).
    struct SpecialisedProgram {
        fx::FinishSet finishes;
        std::string text;  // complete, SDK header included
        ffglex::Shader program;
    };
    // What the main pass binds besides the SDK's uniforms.
    struct MainPassInputs {
        GLuint input = 0;
        float maxU = 1.0f, maxV = 1.0f;
        fx::ScaledSize resolution;  // set only for an offscreen target
        float beatClock = 0.0f;
        bool inertiaPre = false;
        fx::FinishSet finishes;
    };
    void queueSpecialisedPrograms();
    void rebuildSpecialisedPrograms();
    void releaseSpecialisedPrograms();
    // Draws a main program once into a pixel with the textures a frame binds (the host's viewport
    // and framebuffer kept): renderers that finish a program at its first draw do it here.
    void drawIn(ffglex::Shader& program, const fx::FinishSet& finishes);
    fx::FinishSet finishesFor(const FrameContext& frame) const;
    // One frame's step of the builds, the specialised form of this frame's settings first.
    void advanceBuilds(const FrameContext& frame);
    SpecialisedProgram* specialisedFor(const FrameContext& frame);
    std::string specialisedProgramText(const fx::FinishSet& finishes) const;
    void bindMainPassInputs(ffglex::Shader& program, const MainPassInputs& in);
    void unbindMainPassInputs();
    fields::StageConfig stageConfig() const;
    fields::FrameInputs frameInputs(const FFGLTextureStruct& input, const FrameContext& frame) const;
    fx::TemporalFrame temporalFrame(const FrameContext& frame);
    bool chooseRenderScaleTarget(const FrameContext& frame);
    debris::DebrisInputs debrisInputs(const FrameContext& frame) const;
    void drawMainPass(const FrameContext& frame, const ffglex::RenderTarget* offscreen);
    void drawComposite(const FrameContext& frame);

    fields::InputGuard inputGuard_;
    fields::AnalysisFields fields_;
    fx::TemporalPasses temporal_;
    ffglex::Shader composite_;
    bool compositeFailed_ = false;
    ffglex::PoolSlot renderScaleSlot_ = nullptr;
    fx::ScaledSize renderScaleSize_;
    GLuint zeroTexture_ = 0;  // transparent black: the input's stand-in at initialise's warm-up draws
    // Zero motion, what revealField reads while no motion history exists: in the history's format,
    // filtering and edge rule, so that a program draws in the same texture state whichever of the
    // two it reads (renderers that finish a program for that state then do it once, at initialise).
    ffglex::RenderTarget noMotionHistory_;
    fx::FinishSet composedFinishes_;  // what the composed program carries
    std::string composedText_;       // its complete text, SDK header included
    std::vector<SpecialisedProgram> specialised_;  // never reallocated while queued
    // What is built after initialise (specialised forms, debris programs), and the pixel programs
    // are drawn in at.
    ffglex::BuildQueue buildQueue_;
    ffglex::RenderTarget drawInPixel_;
    bool firstFrame_ = true;
    std::vector<std::string> zeroable_;  // parameters SpecialiseAtZero named
    std::string mainPassText_;
};
