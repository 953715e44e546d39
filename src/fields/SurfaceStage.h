#pragma once
// The surface textures: slopes of the mask field and the large blur's neighbours at every field
// texel, grown by a margin, so that Studio 3D reads per pixel one filtered value where it read
// several (see field_surface.glsl). Made from the mask and physics fields after the physics step,
// in the frames that show Studio 3D.
#include "fields/FieldTypes.h"
#include "gpu/MultiTargetFramebuffer.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace fields {

class SurfaceStage {
public:
    // Texels added on every side: more than the farthest offset a read takes (3 texels), so that
    // the outermost texels hold what any position outside the image reads.
    static constexpr int kPad = 4;

    bool buildProgram();
    // For a field of this size; all or nothing.
    bool createTargets(const FieldSize& fieldSize);
    // maskField and physField are field-sized.
    void run(GLuint maskField, GLuint physField, const ffglex::ScreenQuad& quad);

    GLuint slopeField() const { return slopes_.texture(); }
    GLuint silhouetteField() const { return silhouette_.texture(); }
    GLuint rimField() const { return rim_.texture(); }

    void release();

private:
    void releaseTargets();

    ffglex::Shader program_;
    ffglex::RenderTarget slopes_, silhouette_, rim_;
    ffglex::MultiTargetFramebuffer outputs_;
};

}  // namespace fields
