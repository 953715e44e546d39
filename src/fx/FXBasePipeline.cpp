// The frame pipeline: analysis fields, the main pass with the composed program (straight into the
// host's framebuffer or into a pooled render-scale target that is then upscaled), and the GL
// initialise / de-initialise hooks. The host gets back the GL state the FFGL contract asks for.
#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/FXBase.h"
#include "glsl/Embedded.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ScopedBindings.h"

using namespace ffgl;

namespace {

// Texture units of the main program.
enum Unit : GLuint {
    kUnitInput = 0,
    kUnitMask = 1,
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

GLuint makeZeroTexture()
{
    const GLuint texture = ffglex::genTexture();
    if (!texture)
        return 0;
    const unsigned char zero[4] = {0, 0, 0, 0};
    ffglex::Scoped2DTextureBinding binding(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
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
    return config;
}

FFResult FXBase::Init()
{
    const fields::StageConfig config = stageConfig();
    // The temporal programs sit between the leading and trailing field programs.
    const auto withHeader = [this](const std::string& text) { return text.empty() ? text : BuildFragmentText(text); };
    if (!fields_.buildLeadingPrograms(config) ||
        !temporal_.buildPrograms(withHeader(stateText_), withHeader(preText_)) ||
        !fields_.buildTrailingPrograms(config))
        return FF_FAIL;
    zeroTexture_ = makeZeroTexture();
    mainPassText_ = BuildFragmentText(GetFragmentShader());
    return zeroTexture_ ? FF_SUCCESS : FF_FAIL;
}

void FXBase::Clean()
{
    inputGuard_.release();
    fields_.release();
    temporal_.release();
    composite_.release();
    compositeFailed_ = false;
    ffglex::TargetPool::release(renderScaleSlot_);
    renderScaleSize_ = {};
    debris_.release();
    ffglex::deleteTexture(zeroTexture_);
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

    const fields::StageConfig config = stageConfig();
    if (!fields_.ensureTargets(fields::fieldSizeFor(currentViewport.width, currentViewport.height), config))
        return FF_FAIL;

    FrameContext frame;
    glGetIntegerv(GL_VIEWPORT, frame.viewport);
    diag::FrameScope diagnostics(diagnostics_);
    // Every pass below reads this record: a float input's NaN and infinite texels are gone from it.
    const FFGLTextureStruct input = inputGuard_.run(hostInput, quad);
    frame.input = &input;
    frame.maxU = static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth);
    frame.maxV = static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight);
    const auto vw = static_cast<unsigned>(std::max(frame.viewport[2], 0));
    const auto vh = static_cast<unsigned>(std::max(frame.viewport[3], 0));
    frame.renderScale = fx::renderScaleFactor(valueOr(framework_.renderScale, 0.0f), vw, vh);
    frame.scaled = fx::scaledSize(vw, vh, frame.renderScale);
    frame.inertiaPre = fx::inertiaPreFilter(genericInertia_, frame.scaled);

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
    if (debrisRuns)
        debris_.simulateAndDraw(debrisIn, quad);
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

void FXBase::drawMainPass(const FrameContext& frame, const ffglex::RenderTarget* offscreen)
{
    ffglex::ScopedProgramBinding program(shader.program());
    ffglex::ScopedTextureUnit unit0(kUnitInput);
    ffglex::Scoped2DTextureBinding inputBinding(fields_.effectiveInput() ? fields_.effectiveInput() : frame.input->Handle);
    shader.setInt("inputTexture", kUnitInput);
    shader.setVec2("maxUV", frame.maxU, frame.maxV);
    shader.setVec2("fieldTexel", fields_.fieldTexelX(), fields_.fieldTexelY());
    if (offscreen)  // otherwise the viewport size the standard uniforms carry
        shader.setVec2("resolution", static_cast<float>(offscreen->width()), static_cast<float>(offscreen->height()));

    bindOnUnit(kUnitMask, fields_.maskField());
    shader.setInt("maskField", kUnitMask);
    shader.setFloat("beatClock", beatClock_.advance(barPhase));
    if (motionAnalysis_) {
        bindOnUnit(kUnitMotion, fields_.motionField());
        shader.setInt("motionField", kUnitMotion);
    }
    bindOnUnit(kUnitPhysics, fields_.physField());
    shader.setInt("physField", kUnitPhysics);
    if (genericInertia_) {
        if (frame.inertiaPre) {
            bindOnUnit(kUnitInertia, fields_.inertiaField());
            shader.setInt("inertiaField", kUnitInertia);
        }
        shader.setFloat("fxInertiaPre", frame.inertiaPre ? 1.0f : 0.0f);
    }
    if (motionControls_) {
        bindOnUnit(kUnitReveal, fields_.revealField() ? fields_.revealField() : zeroTexture_);
        shader.setInt("revealField", kUnitReveal);
    }
    temporal_.bindForMainPass(shader, hostTime);

    if (brand_)
        BrandBeforeDraw(shader.program());
    BeforeMainDraw();
    quad.draw();
    AfterMainDraw();
    if (brand_)
        BrandAfterDraw();

    temporal_.unbindMainPass();
    for (GLuint unit : {kUnitPhysics, kUnitReveal, kUnitInertia, kUnitMotion, kUnitMask})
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
