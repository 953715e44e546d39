#include "debris/DebrisBlock.h"

#include <utility>

#include "debris/DebrisSimulation.h"
#include "ffgl/Dispatch.h"
#include "fields/FieldPass.h"
#include "glsl/Embedded.h"
#include "gpu/ScopedBindings.h"
#include "gpu/ShaderText.h"

namespace debris {
namespace {

constexpr const char* kCompileFailure =
    "Debris is off: a debris shader did not compile (the compiler's message is on standard output). "
    "The effect keeps rendering without debris until it is re-initialised.";

// Texture units of the render pass.
enum RenderUnit : int {
    kRenderEffect = 0,
    kRenderAtlas = 1,
    kRenderLooks = 2,
    kRenderTiles = 3,
};
// Texture units of the look pass.
enum LookUnit : int {
    kLookStage0 = 0,  // .. stage 3 on unit 3
    kLookAtlas = 4,
};

// The tiles' vertex text drawing the tiles that no piece reaches.
std::string withUnlistedTiles(const std::string& tilesVertex)
{
    return ffglex::withLinesAfterVersion(tilesVertex, "#define FX_DEBRIS_UNLISTED\n");
}

GLint currentDrawFramebuffer()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

}  // namespace

std::string debrisProgramText(std::initializer_list<const char*> parts)
{
    std::string text = "#version 410 core\n";
    text += glsl::debris_common;
    for (const char* part : parts)
        text += part;
    return text;
}

DebrisProgramTexts defaultProgramTexts()
{
    DebrisProgramTexts t;
    t.simulation = debrisProgramText({glsl::debris_simulation, glsl::debris_simulation_main});
    t.renderVertex = glsl::debris_tiles_vs;
    t.render = debrisProgramText({glsl::debris_render, glsl::debris_render_tiles});
    t.atlas = debrisProgramText({glsl::debris_atlas});
    t.look = debrisProgramText({glsl::debris_look, glsl::debris_setup});
    t.tiles = debrisProgramText({glsl::debris_tiles});
    t.present = debrisProgramText({glsl::debris_present});
    return t;
}

void setPieceLookUniforms(ffglex::Shader& program, const MaterialPreset& m, float lastDt, float aspect,
                          const DebrisClock& clock)
{
    const std::pair<const char*, float> values[] = {
        {"lastDt", lastDt},     {"aspect", aspect},         {"ptime", clock.particleTime()}, {"mLife", m.mLife},
        {"mStretch", m.mStretch}, {"mExpand", m.mExpand},   {"mTwinkle", m.mTwinkle}, {"mAdditive", m.mAdditive},
        {"mQuant", m.mQuant},   {"mFlutA", m.mFlutA},       {"mFlutW", m.mFlutW},
        {"flickerFract", clock.flickerFraction()},
    };
    for (const auto& [name, value] : values)
        program.setFloat(name, value);
    program.setInt("mShape", m.mShape);
}

float DebrisBlock::aspect() const { return effectAspect(width_, height_); }

bool DebrisBlock::enable(const DebrisInputs& in, int width, int height)
{
    if (queued_)  // this frame's field textures for the draw-ins (without a material they wait)
        drawInInputs_ = in;
    if (!in.material || in.amount <= 0.001f)
        return false;
    return queue_ ? prepareQueued(in, width, height) : prepare(width, height);
}

void DebrisBlock::useBuildQueue(ffglex::BuildQueue& queue, const ffglex::ScreenQuad& quad)
{
    queue_ = &queue;
    quad_ = &quad;
}

bool DebrisBlock::prepare(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (!simulation_.isCompiled() && !buildPrograms())
        return false;
    return prepareTargets(width, height);
}

bool DebrisBlock::prepareTargets(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (!ffglex::TargetPool::acquire(effectSlot_, static_cast<unsigned>(width), static_cast<unsigned>(height)))
        return false;
    // Positions are in uv, so a new output size keeps the pieces where they are.
    if (!targets_.exists() && !targets_.create())
        return false;
    width_ = width;
    height_ = height;
    return true;
}

// Every program on the first debris frame: the render's general program is waited for, its
// variants only requested (RenderPrograms).
bool DebrisBlock::buildPrograms()
{
    if (compileFailed_)
        return false;
    const std::string vertex = glsl::common_vs;
    if (simulation_.build(vertex, texts.simulation) && atlas_.build(vertex, texts.atlas) &&
        look_.build(vertex, texts.look) && tiler_.build(vertex, texts.tiles) && present_.build(vertex, texts.present) &&
        presentTiles_.build(withUnlistedTiles(texts.renderVertex), texts.present) &&
        renderPrograms_.build(texts.renderVertex, texts.render)) {
        renderPrograms_.poll();  // where the driver does not compile in parallel, the variants are ready now
        return true;
    }
    releasePrograms();
    compileFailed_ = true;
    ffgl::logToHost(kCompileFailure);
    return false;
}

// The targets exist while the programs are built, so that each can be drawn in as its frames draw
// it; the state stays as it is until debris runs.
bool DebrisBlock::prepareQueued(const DebrisInputs& in, int width, int height)
{
    if (compileFailed_)
        return false;
    if (!queued_)
        queuePrograms(*in.material);
    drawInInputs_ = in;
    if (!prepareTargets(width, height) || !tiles_.ensure(in.viewport[2], in.viewport[3]))
        return false;
    return queuedProgramsReady(*in.material);
}

void DebrisBlock::queuePrograms(const MaterialPreset& first)
{
    queued_ = true;
    const std::string vertex = glsl::common_vs;
    const ffglex::BuildQueue::DrawIn drawIn = [this](ffglex::Shader& program) { return this->drawIn(program); };
    const std::pair<ffglex::Shader*, const std::string*> passes[] = {
        {&simulation_, &texts.simulation}, {&atlas_, &texts.atlas}, {&look_, &texts.look},
        {&tiler_, &texts.tiles},           {&present_, &texts.present},
    };
    for (const auto& [program, fragment] : passes)
        queue_->add(*program, vertex, *fragment, drawIn);
    queue_->add(presentTiles_, withUnlistedTiles(texts.renderVertex), texts.present, drawIn);
    renderPrograms_.queue(*queue_, texts.renderVertex, texts.render, first, drawIn);
}

// Every pass's program built and drawn in, and one that draws the material; a pass's program, or
// the general render program, that failed turns debris off as on the first debris frame.
bool DebrisBlock::queuedProgramsReady(const MaterialPreset& material)
{
    // What debris waits for goes ahead of everything else: the material's render program, then the
    // passes' programs in order.
    for (const ffglex::Shader* program : {&presentTiles_, &present_, &tiler_, &look_, &atlas_, &simulation_})
        queue_->prefer(*program);
    renderPrograms_.prefer(material);
    bool ready = true;
    for (const ffglex::Shader* program : {&simulation_, &atlas_, &look_, &tiler_, &present_, &presentTiles_}) {
        if (program->state() == ffglex::BuildState::Failed || renderPrograms_.failed()) {
            releasePrograms();
            compileFailed_ = true;
            ffgl::logToHost(kCompileFailure);
            return false;
        }
        ready = ready && program->isCompiled() && !queue_->holds(*program);
    }
    return ready && renderPrograms_.readyFor(material);
}

bool DebrisBlock::drawIn(ffglex::Shader& program)
{
    // The queue draws in at the start of a frame, with the fields of the last one: a resize since
    // may have deleted them. What a draw-in reads is never shown, so a name that is gone binds none.
    DebrisInputs in = drawInInputs_;
    for (GLuint* field : {&in.maskField, &in.physField, &in.motionField})
        if (*field && !glIsTexture(*field))
            *field = 0;
    if (!effectSlot_ || !targets_.exists() || tiles_.vertexArray() == 0 || !in.material)
        return false;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int onePixel[4] = {in.viewport[0], in.viewport[1], 1, 1};
    if (&program == &simulation_) {
        drawSimulation(simulation_, targets_.nextStateOutputs().framebuffer(), in, effectSlot_->target.texture(),
                       targets_, clock_, aspect(), *quad_);
    } else if (&program == &atlas_) {
        drawAtlas(*quad_);
    } else if (&program == &look_) {
        drawLooks(in, *quad_);
    } else if (&program == &tiler_) {
        drawTileLists(in, *quad_);
    } else if (&program == &present_ || &program == &presentTiles_) {
        glViewport(onePixel[0], onePixel[1], 1, 1);
        if (&program == &present_)
            present(*quad_);
        else
            presentUnlistedTiles(in);
    } else {
        renderPrograms_.useFormat(currentDrawFormat());
        if (!renderPrograms_.isWarm(program)) {
            drawListedTiles(in, program, onePixel);
            renderPrograms_.markWarm(program);
        }
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return true;
}

void DebrisBlock::releasePrograms()
{
    if (queue_)
        for (ffglex::Shader* program : {&simulation_, &atlas_, &look_, &tiler_, &present_, &presentTiles_})
            queue_->remove(*program);
    queued_ = false;
    for (ffglex::Shader* program : {&simulation_, &atlas_, &look_, &tiler_, &present_, &presentTiles_})
        program->release();
    renderPrograms_.release();
}

bool DebrisBlock::ready() const { return effectSlot_ && simulation_.isCompiled() && targets_.exists(); }

void DebrisBlock::simulateAndDraw(const DebrisInputs& raw, const ffglex::ScreenQuad& quad)
{
    const DebrisInputs in = sanitised(raw);
    bool listed = false;
    if (ready() && in.material) {
        simulate(in, quad);
        cutAtlas(quad);
        listed = listTiles(in, quad);
    }
    render(in, listed, quad);
}

void DebrisBlock::simulate(const DebrisInputs& in, const ffglex::ScreenQuad& quad)
{
    clock_.advance(in.dt);
    drawSimulation(simulation_, targets_.nextStateOutputs().framebuffer(), in, effectSlot_->target.texture(),
                   targets_, clock_, aspect(), quad);
}

void DebrisBlock::cutAtlas(const ffglex::ScreenQuad& quad)
{
    drawAtlas(quad);
    targets_.flip();
}

void DebrisBlock::drawAtlas(const ffglex::ScreenQuad& quad)
{
    fields::FieldPass pass(targets_.nextAtlas(), atlas_,
                           {effectSlot_->target.texture(), targets_.currentAtlas().texture(),
                            targets_.nextState(0).texture(), targets_.nextState(2).texture()});
    atlas_.setInt("fxTex", 0);
    atlas_.setInt("prevAtlas", 1);
    atlas_.setInt("s0Tex", 2);
    atlas_.setInt("s2Tex", 3);
    atlas_.setFloat("aspect", aspect());
    quad.draw();
}

bool DebrisBlock::listTiles(const DebrisInputs& in, const ffglex::ScreenQuad& quad)
{
    if (!tiles_.ensure(in.viewport[2], in.viewport[3]))
        return false;
    drawLooks(in, quad);
    drawTileLists(in, quad);
    return true;
}

void DebrisBlock::drawLooks(const DebrisInputs& in, const ffglex::ScreenQuad& quad)
{
    fields::FieldPass pass(tiles_.looks(), look_,
                           {targets_.currentState(0).texture(), targets_.currentState(1).texture(),
                            targets_.currentState(2).texture(), targets_.currentState(3).texture(),
                            targets_.currentAtlas().texture()});
    for (int stage = 0; stage < kStages; ++stage)
        look_.setInt(("s" + std::to_string(stage) + "Tex").c_str(), kLookStage0 + stage);
    look_.setInt("atlasTex", kLookAtlas);
    setPieceLookUniforms(look_, *in.material, in.dt, aspect(), clock_);
    quad.draw();
}

void DebrisBlock::drawTileLists(const DebrisInputs& in, const ffglex::ScreenQuad& quad)
{
    fields::FieldPass pass(tiles_.tiles(), tiler_, {tiles_.looks().texture()});
    tiler_.setInt("lookTex", 0);
    tiler_.setVec2("viewSize", static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    tiler_.setFloat("aspect", aspect());
    tiler_.setFloat("tileSize", static_cast<float>(kTilePixels));
    quad.draw();
}

// The tiles that no piece reaches get the effect alone, the others the effect with their pieces
// (without tile lists, every pixel gets the effect alone). No blending: each draw's values replace
// what is there. Programs that have not drawn yet into this kind of framebuffer draw one pixel of
// it first, which the frame then covers.
void DebrisBlock::render(const DebrisInputs& in, bool tilesListed, const ffglex::ScreenQuad& quad)
{
    if (!effectSlot_)
        return;
    ffglex::Shader* program = nullptr;
    if (tilesListed && in.material && renderPrograms_.readyFor(*in.material)) {
        renderPrograms_.poll();
        renderPrograms_.useFormat(currentDrawFormat());
        const int onePixel[4] = {in.viewport[0], in.viewport[1], 1, 1};
        // With a build queue, at most the frame's one step (the queue draws the rest in).
        ffglex::Shader* cold = nullptr;
        while ((cold = renderPrograms_.nextCold()) && (!queue_ || queue_->claimStep())) {
            drawListedTiles(in, *cold, onePixel);
            renderPrograms_.markWarm(*cold);
        }
        program = &renderPrograms_.programFor(*in.material);
    }
    glViewport(in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    if (program) {
        presentUnlistedTiles(in);
        drawListedTiles(in, *program, in.viewport);
    } else {
        present(quad);
    }
}

void DebrisBlock::present(const ffglex::ScreenQuad& quad)
{
    ffglex::ScopedProgramBinding program(present_.program());
    ffglex::ScopedTextureUnit unit0(0);
    ffglex::Scoped2DTextureBinding effect(effectSlot_->target.texture());
    present_.setInt("fxTex", 0);
    quad.draw();
}

void DebrisBlock::presentUnlistedTiles(const DebrisInputs& in)
{
    ffglex::ScopedProgramBinding program(presentTiles_.program());
    ffglex::ScopedTextureUnit unit0(0);
    ffglex::Scoped2DTextureBinding effect(effectSlot_->target.texture());
    ffglex::ScopedTextureUnit unit1(1);
    ffglex::Scoped2DTextureBinding tiles(tiles_.tiles().texture());
    presentTiles_.setInt("fxTex", 0);
    presentTiles_.setInt("tileTex", 1);
    presentTiles_.setVec2("viewSize", static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    presentTiles_.setFloat("tileSize", static_cast<float>(kTilePixels));
    glBindVertexArray(tiles_.vertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 6 * tiles_.tileCount());
    glBindVertexArray(0);
}

void DebrisBlock::drawListedTiles(const DebrisInputs& in, ffglex::Shader& program, const int (&viewport)[4])
{
    // The pass binds the host's own framebuffer again, so that its bindings are undone as a unit.
    fields::FieldPass pass(static_cast<GLuint>(currentDrawFramebuffer()), in.viewport[2], in.viewport[3], program,
                           {effectSlot_->target.texture(), targets_.currentAtlas().texture(), tiles_.looks().texture(),
                            tiles_.tiles().texture()});
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    program.setInt("fxTex", kRenderEffect);
    program.setInt("atlasTex", kRenderAtlas);
    program.setInt("lookTex", kRenderLooks);
    program.setInt("tileTex", kRenderTiles);
    program.setVec4("viewRect", static_cast<float>(in.viewport[0]), static_cast<float>(in.viewport[1]),
                    static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    program.setVec2("viewSize", static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    program.setFloat("tileSize", static_cast<float>(kTilePixels));
    program.setFloat("aspect", aspect());
    program.setFloat("mAdditive", in.material->mAdditive);
    program.setInt("mShape", in.material->mShape);
    glBindVertexArray(tiles_.vertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 6 * tiles_.tileCount());
    glBindVertexArray(0);
}

void DebrisBlock::release()
{
    releasePrograms();
    ffglex::TargetPool::release(effectSlot_);
    targets_.release();
    tiles_.release();
    width_ = 0;
    height_ = 0;
    compileFailed_ = false;
}

}  // namespace debris
