/*
 * Builds the published mask field each frame in four passes. The mask pass writes work target A, a
 * horizontal blur writes A into B, a vertical blur writes B back into A, and the smoothing pass
 * blends A with the previous smoothed frame into the other target of the pair. The work targets
 * are borrowed from the pool and hold nothing between frames. Only the smoothed pair and its
 * warm-up counter carry over, and createTargets must have succeeded before run.
 */
#include "fields/MaskStage.h"

#include "fields/FieldPass.h"
#include "glsl/Embedded.h"

namespace fields {

bool MaskStage::buildMaskPrograms()
{
    return maskProgram_.build(glsl::common_vs, glsl::field_mask) && blurProgram_.build(glsl::common_vs, glsl::field_blur);
}

bool MaskStage::buildSmoothingProgram() { return smoothingProgram_.build(glsl::common_vs, glsl::field_mask_smooth); }

ffglex::PoolKey MaskStage::workKey(const FieldSize& size, ffglex::PoolLane lane)
{
    // All field work targets are RGBA16F at field size, so only the lane tells pool entries of
    // equal size apart.
    return {static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), GL_RGBA16F, lane};
}

bool MaskStage::createTargets(const FieldSize& size)
{
    if (!workA_.acquire(workKey(size, ffglex::PoolLane::FieldA)) ||
        !workB_.acquire(workKey(size, ffglex::PoolLane::FieldB)))
        return false;
    if (!smoothed_.create(size.width, size.height, GL_RGBA16F, false))
        return false;
    // A new pair holds no history, so blending restarts after two frames: the warm flags run 0, 0,
    // then 1.
    warm_.restart();
    return true;
}

void MaskStage::run(GLuint effectiveInput, const FrameInputs& in, float amin, const ffglex::ScreenQuad& quad)
{
    const ffglex::RenderTarget& workA = workA_.target();
    const ffglex::RenderTarget& workB = workB_.target();
    maskPass(effectiveInput, in, quad);
    blurPass(workA, workB, 1.0f / workA.width(), 0.0f, 0.0f, quad);
    blurPass(workB, workA, 0.0f, 1.0f / workA.height(), 1.0f, quad);
    // With edge smoothing off, a least blend of 1 takes the current mask as it is.
    smoothingPass(in.edgeSmooth > 0.001f ? amin : 1.0f, quad);
}

void MaskStage::maskPass(GLuint effectiveInput, const FrameInputs& in, const ffglex::ScreenQuad& quad)
{
    const ffglex::RenderTarget& workA = workA_.target();
    FieldPass pass(workA, maskProgram_, {effectiveInput});
    maskProgram_.setInt("inputTexture", 0);
    maskProgram_.setVec2("maxUV", in.maxU, in.maxV);
    maskProgram_.setVec2("fieldTexel", 1.0f / workA.width(), 1.0f / workA.height());
    maskProgram_.setFloat("maskMode", maskModeFor(in));
    maskProgram_.setFloat("lumaKey", in.lumaKey);
    quad.draw();
}

void MaskStage::blurPass(const ffglex::RenderTarget& source, const ffglex::RenderTarget& target, float dirX, float dirY,
                         float passIndex, const ffglex::ScreenQuad& quad)
{
    FieldPass pass(target, blurProgram_, {source.texture()});
    blurProgram_.setInt("src", 0);
    blurProgram_.setVec2("dir", dirX, dirY);
    blurProgram_.setFloat("passIndex", passIndex);
    quad.draw();
}

void MaskStage::smoothingPass(float amin, const ffglex::ScreenQuad& quad)
{
    {
        FieldPass pass(smoothed_.next(), smoothingProgram_, {workA_.target().texture(), smoothed_.current().texture()});
        smoothingProgram_.setInt("curTex", 0);
        smoothingProgram_.setInt("prevTex", 1);
        smoothingProgram_.setFloat("amin", amin);
        smoothingProgram_.setFloat("warm", warm_.flag());
        quad.draw();
    }
    // Flipping after the draw makes the target just written the published field.
    smoothed_.flip();
    warm_.step();
}

void MaskStage::release()
{
    maskProgram_.release();
    blurProgram_.release();
    smoothingProgram_.release();
    workA_.release();
    workB_.release();
    smoothed_.release();
}

}  // namespace fields
