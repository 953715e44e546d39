#include "fields/SurfaceStage.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

namespace fields {

bool SurfaceStage::buildProgram() { return program_.build(glsl::common_vs, glsl::field_surface); }

bool SurfaceStage::createTargets(const FieldSize& fieldSize)
{
    releaseTargets();
    const int w = fieldSize.width + 2 * kPad, h = fieldSize.height + 2 * kPad;
    if (slopes_.create(w, h, GL_RGBA32F) && silhouette_.create(w, h, GL_RGBA32F) && rim_.create(w, h, GL_RGBA32F) &&
        outputs_.create({&slopes_, &silhouette_, &rim_}))
        return true;
    releaseTargets();
    return false;
}

void SurfaceStage::run(GLuint maskField, GLuint physField, const ffglex::ScreenQuad& quad)
{
    if (!outputs_.exists() || !program_.isCompiled())
        return;
    FieldPass pass(outputs_.framebuffer(), outputs_.width(), outputs_.height(), program_, {maskField, physField});
    program_.setInt("fieldTex", 0);
    program_.setInt("physTex", 1);
    program_.setInt("pad", kPad);
    quad.draw();
}

void SurfaceStage::releaseTargets()
{
    outputs_.release();
    slopes_.release();
    silhouette_.release();
    rim_.release();
}

void SurfaceStage::release()
{
    program_.release();
    releaseTargets();
}

}  // namespace fields
