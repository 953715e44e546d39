#include "debris/DebrisBlock.h"

#include <algorithm>
#include <utility>

#include "debris/DebrisSimulation.h"
#include "ffgl/Dispatch.h"
#include "fields/FieldPass.h"
#include "glsl/Embedded.h"
#include "gpu/ScopedBindings.h"

namespace debris {
namespace {

constexpr const char* kCompileFailure =
    "Debris is off: a debris shader did not compile (the compiler's message is on standard output). "
    "The effect keeps rendering without debris until it is re-initialised.";

// Texture units of the render pass.
enum RenderUnit : int {
    kRenderEffect = 0,
    kRenderAtlas = 1,
    kRenderStage0 = 2,  // .. stage 3 on unit 5
    kRenderTiles = 6,
};

GLint currentDrawFramebuffer()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

}  // namespace

std::string withShape(const std::string& text, int shape)
{
    const size_t afterVersion = text.find('\n') + 1;
    return text.substr(0, afterVersion) + "#define FX_DEBRIS_SHAPE " + std::to_string(shape) + "\n" +
           text.substr(afterVersion);
}

int shapeVariant(const MaterialPreset& material) { return std::clamp(material.mShape, 0, kShapeVariants - 1); }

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
    t.reach = debrisProgramText({glsl::debris_render, glsl::debris_reach});
    t.tiles = debrisProgramText({glsl::debris_tiles});
    t.present = debrisProgramText({glsl::debris_present});
    return t;
}

void setPieceLookUniforms(ffglex::Shader& program, const MaterialPreset& m, float lastDt, float aspect,
                          float particleTime)
{
    const std::pair<const char*, float> values[] = {
        {"lastDt", lastDt},     {"aspect", aspect},         {"ptime", particleTime}, {"mLife", m.mLife},
        {"mStretch", m.mStretch}, {"mExpand", m.mExpand},   {"mTwinkle", m.mTwinkle}, {"mAdditive", m.mAdditive},
        {"mQuant", m.mQuant},   {"mFlutA", m.mFlutA},       {"mFlutW", m.mFlutW},
    };
    for (const auto& [name, value] : values)
        program.setFloat(name, value);
    program.setInt("mShape", m.mShape);
}

float DebrisBlock::aspect() const { return effectAspect(width_, height_); }

bool DebrisBlock::enable(const DebrisInputs& in, int width, int height)
{
    return in.material && in.amount > 0.001f && prepare(width, height, *in.material);
}

bool DebrisBlock::prepare(int width, int height, const MaterialPreset& material)
{
    if (width <= 0 || height <= 0)
        return false;
    const int shape = shapeVariant(material);
    if ((!simulation_.isCompiled() || !render_[shape].isCompiled()) && !buildPrograms(shape))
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

// The shared programs on the first debris frame, a shape's render program when a material first
// needs it.
bool DebrisBlock::buildPrograms(int shape)
{
    if (compileFailed_)
        return false;
    const std::string vertex = glsl::common_vs;
    const bool shared = simulation_.isCompiled() ||
                        (simulation_.build(vertex, texts.simulation) && atlas_.build(vertex, texts.atlas) &&
                         reach_.build(vertex, texts.reach) && tiler_.build(vertex, texts.tiles) &&
                         present_.build(vertex, texts.present));
    if (shared && render_[shape].build(texts.renderVertex, withShape(texts.render, shape)))
        return true;
    releasePrograms();
    compileFailed_ = true;
    ffgl::logToHost(kCompileFailure);
    return false;
}

void DebrisBlock::releasePrograms()
{
    for (ffglex::Shader* program : {&simulation_, &atlas_, &reach_, &tiler_, &present_})
        program->release();
    for (ffglex::Shader& program : render_)
        program.release();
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
    targets_.flip();
}

bool DebrisBlock::listTiles(const DebrisInputs& in, const ffglex::ScreenQuad& quad)
{
    if (!tiles_.ensure(in.viewport[2], in.viewport[3]))
        return false;
    {
        fields::FieldPass pass(tiles_.reach(), reach_,
                               {targets_.currentState(0).texture(), targets_.currentState(1).texture(),
                                targets_.currentState(2).texture(), targets_.currentState(3).texture()});
        for (int stage = 0; stage < kStages; ++stage)
            reach_.setInt(("s" + std::to_string(stage) + "Tex").c_str(), stage);
        setPieceLookUniforms(reach_, *in.material, in.dt, aspect(), clock_.particleTime());
        quad.draw();
    }
    fields::FieldPass pass(tiles_.tiles(), tiler_, {tiles_.reach().texture()});
    tiler_.setInt("reachTex", 0);
    tiler_.setVec2("viewSize", static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    tiler_.setFloat("aspect", aspect());
    tiler_.setFloat("tileSize", static_cast<float>(kTilePixels));
    quad.draw();
    return true;
}

// Every pixel first gets the effect alone; the tiles that pieces reach are then drawn again with
// them. No blending: each draw's values replace what is there.
void DebrisBlock::render(const DebrisInputs& in, bool tilesListed, const ffglex::ScreenQuad& quad)
{
    if (!effectSlot_)
        return;
    glViewport(in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    present(quad);
    if (tilesListed && in.material && render_[shapeVariant(*in.material)].isCompiled())
        drawListedTiles(in);
}

void DebrisBlock::present(const ffglex::ScreenQuad& quad)
{
    ffglex::ScopedProgramBinding program(present_.program());
    ffglex::ScopedTextureUnit unit0(0);
    ffglex::Scoped2DTextureBinding effect(effectSlot_->target.texture());
    present_.setInt("fxTex", 0);
    quad.draw();
}

void DebrisBlock::drawListedTiles(const DebrisInputs& in)
{
    ffglex::Shader& program = render_[shapeVariant(*in.material)];
    // The pass binds the host's own framebuffer again, so that its bindings are undone as a unit.
    fields::FieldPass pass(static_cast<GLuint>(currentDrawFramebuffer()), in.viewport[2], in.viewport[3], program,
                           {effectSlot_->target.texture(), targets_.currentAtlas().texture(),
                            targets_.currentState(0).texture(), targets_.currentState(1).texture(),
                            targets_.currentState(2).texture(), targets_.currentState(3).texture(),
                            tiles_.tiles().texture()});
    glViewport(in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    program.setInt("fxTex", kRenderEffect);
    program.setInt("atlasTex", kRenderAtlas);
    for (int stage = 0; stage < kStages; ++stage)
        program.setInt(("s" + std::to_string(stage) + "Tex").c_str(), kRenderStage0 + stage);
    program.setInt("tileTex", kRenderTiles);
    program.setVec4("viewRect", static_cast<float>(in.viewport[0]), static_cast<float>(in.viewport[1]),
                    static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    program.setVec2("viewSize", static_cast<float>(in.viewport[2]), static_cast<float>(in.viewport[3]));
    program.setFloat("tileSize", static_cast<float>(kTilePixels));
    setPieceLookUniforms(program, *in.material, in.dt, aspect(), clock_.particleTime());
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
