#pragma once
// The slope texture of Studio 3D: the mask field's height and luma slopes at every field texel,
// grown by a margin, so that the lighting reads per pixel one filtered value where it read four
// (see field_surface.glsl). Made from the mask field after the mask stage, in the frames that show
// Studio 3D. Written before it is read in every frame that reads it, so it comes from the
// per-context pool, in the lane of the physics step's flow terms (done with by then).
#include "fields/FieldTypes.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

namespace fields {

class SurfaceStage {
public:
    // Texels added on every side: more than the farthest offset a read takes (2 texels), so that
    // the outermost texels hold what any position outside the image reads.
    static constexpr int kPad = 4;

    bool buildProgram();
    // For a field of this size.
    bool createTargets(const FieldSize& fieldSize);
    void run(GLuint maskField, const ffglex::ScreenQuad& quad);

    GLuint slopeField() const { return slopes_.target().texture(); }

    void release();

private:
    ffglex::Shader program_;
    ffglex::ScratchTarget slopes_;
};

}  // namespace fields
