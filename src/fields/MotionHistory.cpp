/*
 * Keeps the full-resolution motion trail in an R8 pair: run blends the stabilisation pass's change
 * marks into the previous trail and flips the pair. The program can be requested early and polled,
 * or built synchronously on first need. Both paths record a failure in buildFailed_, and later
 * calls do not retry until release() clears it.
 */
#include "fields/MotionHistory.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

namespace fields {

void MotionHistory::requestProgram()
{
    if (program_.state() != ffglex::BuildState::Empty || buildFailed_)
        return;
    // A single poll right after the request lets a driver that compiles at once settle the state
    // here.
    if (program_.request(glsl::common_vs, glsl::field_history))
        program_.poll();
    buildFailed_ = program_.state() == ffglex::BuildState::Failed;
}

bool MotionHistory::programReady()
{
    if (program_.state() == ffglex::BuildState::Building)
        buildFailed_ = program_.poll() == ffglex::BuildState::Failed;
    else if (!program_.isCompiled() && !buildFailed_)
        buildFailed_ = !program_.build(glsl::common_vs, glsl::field_history);
    return program_.isCompiled();
}

void MotionHistory::warmUp(GLuint /*standIn: an RGBA8 texture, not the R8 the history reads*/,
                           const ffglex::ScreenQuad& quad)
{
    // A build still running is not waited for; the 1x1 targets are freed again after the draw.
    if (program_.state() != ffglex::BuildState::Ready)
        return;
    // The formats a frame draws with: marks and trail in, trail out.
    ffglex::RenderTarget in, out;
    if (in.create(1, 1, kFormat) && out.create(1, 1, kFormat)) {
        in.clear();
        FieldPass pass(out, program_, {in.texture(), in.texture()});
        program_.setInt("changeTex", 0);
        program_.setInt("histTex", 1);
        quad.draw();
    }
    in.release();
    out.release();
}

bool MotionHistory::ensureTargets(const FieldSize& size)
{
    // An existing pair is kept whatever its size; the size is used only when creating.
    if (pair_.exists())
        return true;
    warm_.restart();
    return pair_.create(size.width, size.height, kFormat, true);
}

void MotionHistory::releaseTargets() { pair_.release(); }

void MotionHistory::run(GLuint changes, float maxU, float maxV, bool stabilisationDone, float decay,
                        const ffglex::ScreenQuad& quad)
{
    const ffglex::RenderTarget& target = pair_.next();
    {
        FieldPass pass(target, program_, {changes, pair_.current().texture()});
        program_.setInt("changeTex", 0);
        program_.setInt("histTex", 1);
        program_.setVec2("maxUV", maxU, maxV);
        program_.setFloat("decay", decay);
        program_.setFloat("warm", warm_.done() && stabilisationDone ? 1.0f : 0.0f);
        quad.draw();
    }
    pair_.flip();
    warm_.step();
}

void MotionHistory::release()
{
    program_.release();
    buildFailed_ = false;
    pair_.release();
}

}  // namespace fields
