// The frame pipeline: analysis fields, the main pass with the composed program (straight into the
// host's framebuffer or into a pooled render-scale target that is then upscaled), and the GL
// initialise / de-initialise hooks. The host gets back the GL state the FFGL contract asks for.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "fx/FXBase.h"
#include "fx/MainVariants.h"
#include "glsl/Embedded.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ScopedBindings.h"

using namespace ffgl;

namespace {

// Texture units of the main program.
enum Unit : GLuint {
    kUnitInput = 0,
    kUnitMask = 1,
    kUnitSlope = 2,
    kUnitMotion = 3,
    kUnitPhysics = 5,
    kUnitReveal = 6,
    kUnitInertia = 15,
};

constexpr double kFullScaleLimit = 0.999;

void bindOnUnit(GLuint unit, GLuint texture)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

float valueOr(const ffglqs::Param* p, float fallback) { return p ? p->GetValue() : fallback; }

bool plausibleInput(const FFGLTextureStruct& input)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    const auto side = static_cast<FFUInt32>(std::max(limit, 1));
    return input.Handle != 0 && input.Width != 0 && input.Height != 0 && input.HardwareWidth >= input.Width &&
           input.HardwareHeight >= input.Height && input.HardwareWidth <= side && input.HardwareHeight <= side &&
           glIsTexture(input.Handle);
}

// Transparent black in the state of a picture (RGBA8, linear, clamped, sides that are not powers
// of two): what the warm-up draws at initialise read where frames read the input or its
// stabilised copy, so that renderers that finish a program for the texture state it draws in do
// that there.
constexpr int kZeroTextureBytes = 3 * 3 * 4;

GLuint makeZeroTexture()
{
    const GLuint texture = ffglex::genTexture();
    if (!texture)
        return 0;
    const unsigned char zero[kZeroTextureBytes] = {};
    ffglex::countTextureBytes(kZeroTextureBytes);
    ffglex::Scoped2DTextureBinding binding(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

struct FXBase::FrameContext {
    const FFGLTextureStruct* input = nullptr;
    float maxU = 1.0f, maxV = 1.0f;
    GLint viewport[4] = {0, 0, 0, 0};  // the host's, read before any pass
    double renderScale = 1.0;
    fx::ScaledSize scaled;
    bool inertiaPre = false;

    void restoreViewport() const { glViewport(viewport[0], viewport[1], viewport[2], viewport[3]); }
};

fields::StageConfig FXBase::stageConfig() const
{
    fields::StageConfig config;
    config.motionField = motionAnalysis_;
    config.motionControls = motionControls_;
    config.genericInertia = genericInertia_;
    config.make3D = make3D_;
    return config;
}

FFResult FXBase::Init()
{
    findFrameworkParameters();  // again: an effect may add its Delay after SetupFX
    const fields::StageConfig config = stageConfig();
    // The temporal programs sit between the leading and trailing field programs.
    const auto withHeader = [this](const std::string& text) { return text.empty() ? text : BuildFragmentText(text); };
    if (!fields_.buildLeadingPrograms(config) ||
        !temporal_.buildPrograms(withHeader(stateText_), withHeader(preText_)) ||
        !fields_.buildTrailingPrograms(config))
        return FF_FAIL;
    zeroTexture_ = makeZeroTexture();
    if (!zeroTexture_ || !noMotionHistory_.create(3, 3, fields::MotionHistory::kFormat))
        return FF_FAIL;
    noMotionHistory_.clear();
    composedText_ = BuildFragmentText(GetFragmentShader());
    mainPassText_ = composedText_;
    // The field targets exist from here on, so that programs can be drawn in with the textures a
    // frame binds. Only what the first frame draws is built here: the composed program's
    // specialised forms are built while frames are drawn (advanceBuilds). (Drawing the composed
    // program in here would not spare the first frame: llvmpipe builds its code again for the
    // frame's own textures.)
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    fields_.ensureTargets(fields::fieldSizeFor(currentViewport.width, currentViewport.height), config);
    fields_.warmUpFullResolution(zeroTexture_, quad);
    if (!drawInPixel_.create(1, 1, GL_RGBA8))
        return FF_FAIL;
    debris_.useBuildQueue(buildQueue_, quad);
    queueSpecialisedPrograms();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    restartBodyReload();
    return FF_SUCCESS;
}

// Every specialised form of the main program, in the queue's order: the form a frame needs is
// moved to the front as it is needed (advanceBuilds).
void FXBase::queueSpecialisedPrograms()
{
    const std::vector<fx::FinishSet> sets = fx::specialisedSets(composedFinishes_, static_cast<int>(zeroable_.size()));
    specialised_.reserve(sets.size());
    for (const fx::FinishSet& finishes : sets)
        specialised_.push_back({finishes, specialisedProgramText(finishes), {}});
    for (SpecialisedProgram& s : specialised_)
        buildQueue_.add(s.program, glsl::effect_vs, s.text, [this, &s](ffglex::Shader& program) {
            drawIn(program, s.finishes);
            return true;
        });
}

void FXBase::releaseSpecialisedPrograms()
{
    for (SpecialisedProgram& s : specialised_) {
        buildQueue_.remove(s.program);
        s.program.release();
    }
    specialised_.clear();
}

// After the composed text changed: its specialised forms are built again from the new text, in
// the frames that follow.
void FXBase::rebuildSpecialisedPrograms()
{
    releaseSpecialisedPrograms();
    queueSpecialisedPrograms();
}

std::string FXBase::specialisedProgramText(const fx::FinishSet& finishes) const
{
    std::vector<std::string> atZero;
    for (size_t i = 0; i < zeroable_.size(); ++i)
        if (finishes.zeroed & (1u << i))
            atZero.push_back(zeroable_[i]);
    return fx::withParametersAtZero(BuildFragmentText(fx::specialisedText(GetFragmentShader(), finishes)), atZero);
}

void FXBase::drawIn(ffglex::Shader& program, const fx::FinishSet& finishes)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    {
        ffglex::ScopedFramebufferBinding target(drawInPixel_.framebuffer());
        glViewport(0, 0, 1, 1);
        MainPassInputs in;
        in.input = zeroTexture_;
        in.inertiaPre = finishes.inertiaField && !finishes.inertiaTaps;
        in.finishes = finishes;
        ffglex::ScopedProgramBinding binding(program.program());
        ffglex::ScopedTextureUnit unit0(kUnitInput);
        ffglex::Scoped2DTextureBinding inputBinding(in.input);
        bindMainPassInputs(program, in);
        quad.draw();
        unbindMainPassInputs();
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

fx::FinishSet FXBase::finishesFor(const FrameContext& frame) const
{
    fx::FinishControls controls;
    controls.studio3D = valueOr(framework_.studio3D, 0.0f);
    controls.motionMode = valueOr(framework_.motionMode, 0.0f);
    controls.motion = valueOr(framework_.motion, 0.0f);
    controls.inertia = valueOr(framework_.inertia, 0.0f);
    controls.inertiaPre = frame.inertiaPre;
    for (size_t i = 0; i < zeroable_.size(); ++i) {
        const auto parameter = GetParam(zeroable_[i]);
        if (parameter && parameter->GetValue() == 0.0f)
            controls.zeroNow |= 1u << i;
    }
    return fx::finishesForFrame(composedFinishes_, controls);
}

// The first frame after initialise builds the code of every program it draws already: the queue
// waits for the next.
void FXBase::advanceBuilds(const FrameContext& frame)
{
    if (std::exchange(firstFrame_, false))
        return;
    const fx::FinishSet wanted = finishesFor(frame);
    for (const SpecialisedProgram& s : specialised_)
        if (s.finishes == wanted)
            buildQueue_.prefer(s.program);
    preferPendingBody();
    buildQueue_.step();
}

// The specialised program for this frame's finishes once it is built, else null: the composed
// program draws meanwhile.
FXBase::SpecialisedProgram* FXBase::specialisedFor(const FrameContext& frame)
{
    const fx::FinishSet wanted = finishesFor(frame);
    for (SpecialisedProgram& s : specialised_)
        if (s.finishes == wanted)
            return s.program.state() == ffglex::BuildState::Ready && !buildQueue_.holds(s.program) ? &s : nullptr;
    return nullptr;
}

void FXBase::Clean()
{
    dropPendingBody();
    releaseSpecialisedPrograms();
    buildQueue_.clear();
    drawInPixel_.release();
    firstFrame_ = true;
    inputGuard_.release();
    fields_.release();
    temporal_.release();
    composite_.release();
    compositeFailed_ = false;
    ffglex::TargetPool::release(renderScaleSlot_);
    renderScaleSize_ = {};
    debris_.release();
    if (zeroTexture_)
        ffglex::countTextureBytes(-kZeroTextureBytes);
    ffglex::deleteTexture(zeroTexture_);
    noMotionHistory_.release();
    diagnostics_.release();
}

fields::FrameInputs FXBase::frameInputs(const FFGLTextureStruct& input, const FrameContext& frame) const
{
    fields::FrameInputs in;
    in.input = &input;
    in.maxU = frame.maxU;
    in.maxV = frame.maxV;
    in.hostTime = hostTime;
    for (int i = 0; i < 4; ++i)
        in.viewport[i] = frame.viewport[i];
    in.renderScale = static_cast<float>(frame.renderScale);
    in.scaledWidth = frame.scaled.width;
    in.scaledHeight = frame.scaled.height;
    in.maskSource = valueOr(framework_.maskSource, in.maskSource);
    in.scope = valueOr(framework_.scope, in.scope);
    in.lumaKey = valueOr(framework_.lumaKey, in.lumaKey);
    in.edgeSmooth = valueOr(framework_.edgeSmooth, in.edgeSmooth);
    in.motionMode = valueOr(framework_.motionMode, 0.0f);
    in.motion = valueOr(framework_.motion, 0.0f);
    in.motionSens = valueOr(framework_.motionSens, in.motionSens);
    in.motionDecay = valueOr(framework_.motionDecay, in.motionDecay);
    in.inertia = valueOr(framework_.inertia, in.inertia);
    in.studio3D = valueOr(framework_.studio3D, in.studio3D);
    return in;
}

fx::TemporalFrame FXBase::temporalFrame(const FrameContext& frame)
{
    fx::TemporalFrame t;
    t.hostTime = hostTime;
    std::copy(std::begin(frame.viewport), std::end(frame.viewport), t.viewport);
    t.scaled = frame.scaled;
    t.input = fields_.effectiveInput() ? fields_.effectiveInput() : frame.input->Handle;
    t.maxU = frame.maxU;
    t.maxV = frame.maxV;
    t.maskField = fields_.maskField();
    t.motionField = motionAnalysis_ ? fields_.motionField() : 0;
    t.physField = fields_.physField();
    t.fieldTexelX = fields_.fieldTexelX();
    t.fieldTexelY = fields_.fieldTexelY();
    t.beatClock = beatClock_.upcoming(barPhase);
    if (framework_.delay)
        t.delay = framework_.delay->GetValue();
    t.hostUniforms = [this](ffglex::Shader& program) { SendUniforms(program); };
    return t;
}

// One frame, in order: input check and field targets; host viewport and render scale; the
// analysis fields; AfterAnalysis; the temporal passes an effect enables (history capture,
// pre-pass, state); the main target (the debris block's effect target comes first there, then
// the render-scale target, else the host's framebuffer); the main pass; then the upscale, or the
// debris passes that composite into the host's framebuffer.
FFResult FXBase::Render(ProcessOpenGLStruct* frameData)
{
    if (!frameData || frameData->numInputTextures < 1 || !frameData->inputTextures || !frameData->inputTextures[0])
        return FF_FAIL;
    const FFGLTextureStruct& hostInput = *frameData->inputTextures[0];
    // A record no texture can have, or a texture name the context does not know (deleted, or
    // another context's), fails the frame before anything is bound.
    if (!plausibleInput(hostInput))
        return FF_FAIL;
    lookAtBodyFile();

    const fields::StageConfig config = stageConfig();
    if (!fields_.ensureTargets(fields::fieldSizeFor(currentViewport.width, currentViewport.height), config))
        return FF_FAIL;

    FrameContext frame;
    glGetIntegerv(GL_VIEWPORT, frame.viewport);
    diag::FrameScope diagnostics(diagnostics_);
    // Every pass below reads this record: a float input's NaN and infinite texels are gone from it.
    // The clean copy is a full-size pass: it is timed with the stabilisation stage.
    diag::beginGroup(diag::Group::Stab);
    const FFGLTextureStruct input = inputGuard_.run(hostInput, quad);
    frame.input = &input;
    frame.maxU = static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth);
    frame.maxV = static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight);
    const auto vw = static_cast<unsigned>(std::max(frame.viewport[2], 0));
    const auto vh = static_cast<unsigned>(std::max(frame.viewport[3], 0));
    frame.renderScale = fx::renderScaleFactor(valueOr(framework_.renderScale, 0.0f), vw, vh);
    frame.scaled = fx::scaledSize(vw, vh, frame.renderScale);
    frame.inertiaPre = fx::inertiaPreFilter(genericInertia_, frame.scaled);
    advanceBuilds(frame);
    if (adoptBuiltBody()) {  // the new main program needs the uniforms the SDK set on the old one
        glUseProgram(shader.program());
        SendUniforms(shader);
    }

    fields_.run(frameInputs(input, frame), config, frame.inertiaPre, quad);
    frame.restoreViewport();
    AfterAnalysis();

    const fx::TemporalFrame temporal = temporalFrame(frame);
    diag::beginGroup(diag::Group::Hist);
    temporal_.captureHistory(temporal, quad);
    diag::beginGroup(diag::Group::Pre);
    temporal_.runPrePass(temporal, quad);
    diag::beginGroup(diag::Group::State);
    temporal_.runStatePasses(temporal, quad);

    // The main target: the debris block's effect target while debris runs, else the render-scale
    // target, else the host's framebuffer (null).
    diag::beginGroup(diag::Group::Main);
    const debris::DebrisInputs debrisIn = debrisInputs(frame);
    const bool debrisRuns = debris_.enable(debrisIn, frame.scaled.width, frame.scaled.height);
    ffglex::RenderTarget* const offscreen = debrisRuns                       ? debris_.effectTarget()
                                            : chooseRenderScaleTarget(frame) ? &renderScaleSlot_->target
                                                                             : nullptr;
    {
        // While the main pass draws offscreen, the host's framebuffers wait here.
        std::optional<ffglex::ScopedFramebufferBinding> target;
        if (offscreen) {
            offscreen->clear();
            target.emplace(offscreen->framebuffer());
            glViewport(0, 0, offscreen->width(), offscreen->height());
        }
        drawMainPass(frame, offscreen);
    }
    diag::beginGroup(diag::Group::Blit);
    if (offscreen && !debrisRuns)
        drawComposite(frame);
    diag::beginGroup(diag::Group::Debris);
    if (debrisRuns) {
        debris_.simulateAndDraw(debrisIn, quad);
        if (debris_.takeRemadeVertexArray())
            NoteVertexArrayRemade();
    }
    frame.restoreViewport();
    glActiveTexture(GL_TEXTURE0);
    diagnostics.finish(static_cast<int>(vw), static_cast<int>(vh), frame.renderScale);
    return FF_SUCCESS;
}

bool FXBase::chooseRenderScaleTarget(const FrameContext& frame)
{
    if (frame.renderScale >= kFullScaleLimit)
        return false;
    if (!composite_.isCompiled() && !compositeFailed_)
        compositeFailed_ = !composite_.build(glsl::common_vs, compositeText_);
    if (composite_.isCompiled() &&
        ffglex::TargetPool::acquire(renderScaleSlot_, static_cast<unsigned>(frame.scaled.width),
                                    static_cast<unsigned>(frame.scaled.height))) {
        renderScaleSize_ = frame.scaled;
        return true;
    }
    renderScaleSize_ = {};
    return false;
}

debris::DebrisInputs FXBase::debrisInputs(const FrameContext& frame) const
{
    debris::DebrisInputs in;
    in.material = debris::selectMaterial(debris::materialIndex(valueOr(framework_.material, 0.0f)), autoMaterialPreset_);
    in.amount = valueOr(framework_.debris, 0.0f);
    in.collide = valueOr(framework_.collide, in.collide);
    in.ground = valueOr(framework_.ground, in.ground);
    in.inertia = valueOr(framework_.inertia, in.inertia);
    in.dt = fields_.frameInterval();
    in.maskField = fields_.maskField();
    in.physField = fields_.physField();
    in.motionField = motionAnalysis_ ? fields_.motionField() : 0;
    for (int i = 0; i < 4; ++i)
        in.viewport[i] = frame.viewport[i];
    return in;
}

// While the main pass draws, `shader` is the program it draws (the composed one or a specialised
// form of it), so that an effect's hooks set their uniforms on the program in use.
void FXBase::drawMainPass(const FrameContext& frame, const ffglex::RenderTarget* offscreen)
{
    SpecialisedProgram* const specialised = specialisedFor(frame);
    if (specialised)
        std::swap(shader, specialised->program);
    mainPassText_ = specialised ? specialised->text : composedText_;

    MainPassInputs in;
    in.input = fields_.effectiveInput() ? fields_.effectiveInput() : frame.input->Handle;
    in.maxU = frame.maxU;
    in.maxV = frame.maxV;
    in.inertiaPre = frame.inertiaPre;
    in.finishes = specialised ? specialised->finishes : composedFinishes_;
    if (offscreen)  // otherwise the viewport size the standard uniforms carry
        in.resolution = {offscreen->width(), offscreen->height()};
    in.beatClock = beatClock_.advance(barPhase);

    ffglex::ScopedProgramBinding program(shader.program());
    ffglex::ScopedTextureUnit unit0(kUnitInput);
    ffglex::Scoped2DTextureBinding inputBinding(in.input);
    if (specialised)  // the SDK set them on the composed program
        SendUniforms(shader);
    bindMainPassInputs(shader, in);
    temporal_.bindForMainPass(shader, hostTime);

    if (brand_)
        BrandBeforeDraw(shader.program());
    BeforeMainDraw();
    quad.draw();
    AfterMainDraw();
    if (brand_)
        BrandAfterDraw();

    temporal_.unbindMainPass();
    unbindMainPassInputs();
    if (specialised)
        std::swap(shader, specialised->program);
}

// Everything of the main pass but unit 0's texture, which the caller binds: uniforms, fields on
// their units (the inertia field whenever the program can read it).
void FXBase::bindMainPassInputs(ffglex::Shader& program, const MainPassInputs& in)
{
    program.setInt("inputTexture", kUnitInput);
    program.setVec2("maxUV", in.maxU, in.maxV);
    program.setVec2("fieldTexel", fields_.fieldTexelX(), fields_.fieldTexelY());
    if (in.resolution.width > 0)
        program.setVec2("resolution", static_cast<float>(in.resolution.width), static_cast<float>(in.resolution.height));

    bindOnUnit(kUnitMask, fields_.maskField());
    program.setInt("maskField", kUnitMask);
    program.setFloat("beatClock", in.beatClock);
    if (motionAnalysis_) {
        bindOnUnit(kUnitMotion, fields_.motionField());
        program.setInt("motionField", kUnitMotion);
    }
    bindOnUnit(kUnitPhysics, fields_.physField());
    program.setInt("physField", kUnitPhysics);
    bindOnUnit(kUnitSlope, fields_.slopeField());
    program.setInt("fxSlopeField", kUnitSlope);
    if (genericInertia_) {
        if (in.finishes.inertiaField) {
            bindOnUnit(kUnitInertia, fields_.inertiaField());
            program.setInt("inertiaField", kUnitInertia);
        }
        program.setFloat("fxInertiaPre", in.inertiaPre ? 1.0f : 0.0f);
    }
    if (motionControls_) {
        bindOnUnit(kUnitReveal, fields_.revealField() ? fields_.revealField() : noMotionHistory_.texture());
        program.setInt("revealField", kUnitReveal);
    }
}

void FXBase::unbindMainPassInputs()
{
    for (GLuint unit : {kUnitPhysics, kUnitReveal, kUnitInertia, kUnitMotion, kUnitSlope, kUnitMask})
        bindOnUnit(unit, 0);
    glActiveTexture(GL_TEXTURE0);  // the scoped unit-0 binding releases on unit 0
}

void FXBase::drawComposite(const FrameContext& frame)
{
    frame.restoreViewport();
    ffglex::ScopedProgramBinding program(composite_.program());
    ffglex::ScopedTextureUnit unit0(0);
    ffglex::Scoped2DTextureBinding source(renderScaleSlot_->target.texture());
    composite_.setInt("src", 0);
    quad.draw();
}
