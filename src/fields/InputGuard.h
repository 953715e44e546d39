#pragma once
// The host's input as every pass reads it. An 8-bit input cannot hold anything but finite colour
// and is read as it is. A float input may carry NaN or infinite texels (one bad frame from a
// decoder or a host's own effect): it is copied once per frame with those texels as transparent
// black, so no analysis pass, temporal pass or main pass ever samples them, and nothing of that
// frame lives on in the fields' memory. The copy lasts one frame, so it comes from the per-context
// pool.
#include "ffgl/FFGLTypes.h"
#include "gpu/RenderTarget.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

namespace fields {

class InputGuard {
public:
    // The input record every pass of this frame uses: the host's own, or the clean copy's (same
    // image and storage size). Sets its own viewport; the caller restores the host's.
    FFGLTextureStruct run(const FFGLTextureStruct& input, const ffglex::ScreenQuad& quad);
    void release();

private:
    bool programReady();

    ffglex::Shader program_;
    bool programFailed_ = false;  // built on the first float input; a failure is not retried
    ffglex::ScratchTarget copy_;
};

}  // namespace fields
