#pragma once
// A framebuffer that draws into the textures of two equally sized render targets at once
// (fragment outputs 0 and 1), so one pass can write two results it computes together.
// Move-only; release() frees the framebuffer (the textures stay with their targets).
#include "gpu/MultiTargetFramebuffer.h"

namespace fields {

class DualTargetFramebuffer : public ffglex::MultiTargetFramebuffer {
public:
    bool create(const ffglex::RenderTarget& output0, const ffglex::RenderTarget& output1)
    {
        return MultiTargetFramebuffer::create({&output0, &output1});
    }
};

}  // namespace fields
