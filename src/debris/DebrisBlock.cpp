#include "debris/DebrisBlock.h"

#include "debris/DebrisSimulation.h"
#include "ffgl/Dispatch.h"
#include "glsl/Embedded.h"
#include "gpu/ScopedBindings.h"

namespace debris {
namespace {

constexpr const char* kCompileFailure =
    "Debris is off: a debris shader did not compile (the compiler's message is on standard output). "
    "The effect keeps rendering without debris until it is re-initialised.";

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
    t.present = debrisProgramText({glsl::debris_present});
    return t;
}

bool DebrisBlock::enable(const DebrisInputs& in, int width, int height)
{
    return in.material && in.amount > 0.001f && prepare(width, height);
}

bool DebrisBlock::prepare(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (!simulation_.isCompiled() && !buildPrograms())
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

bool DebrisBlock::buildPrograms()
{
    if (compileFailed_)
        return false;
    if (simulation_.build(glsl::common_vs, texts.simulation) && present_.build(glsl::common_vs, texts.present))
        return true;
    releasePrograms();
    compileFailed_ = true;
    ffgl::logToHost(kCompileFailure);
    return false;
}

void DebrisBlock::releasePrograms()
{
    simulation_.release();
    present_.release();
}

void DebrisBlock::simulateAndDraw(const DebrisInputs& raw, const ffglex::ScreenQuad& quad)
{
    if (!effectSlot_)
        return;
    const DebrisInputs in = sanitised(raw);
    if (in.material && simulation_.isCompiled() && targets_.exists()) {
        clock_.advance(in.dt);
        drawSimulation(simulation_, targets_.nextStateOutputs().framebuffer(), in, effectSlot_->target.texture(),
                       targets_, clock_.seed(), effectAspect(width_, height_), quad);
        targets_.flip();
    }
    glViewport(in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
    present(quad);
}

void DebrisBlock::present(const ffglex::ScreenQuad& quad)
{
    ffglex::ScopedProgramBinding program(present_.program());
    ffglex::ScopedTextureUnit unit0(0);
    ffglex::Scoped2DTextureBinding effect(effectSlot_->target.texture());
    present_.setInt("fxTex", 0);
    quad.draw();
}

void DebrisBlock::release()
{
    releasePrograms();
    ffglex::TargetPool::release(effectSlot_);
    targets_.release();
    width_ = 0;
    height_ = 0;
    compileFailed_ = false;
}

}  // namespace debris
