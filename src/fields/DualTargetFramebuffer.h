#pragma once
// A framebuffer that draws into the textures of two equally sized render targets at once
// (fragment outputs 0 and 1), so one pass can write two results it computes together.
// Move-only; release() frees the framebuffer (the textures stay with their targets).
#include "gpu/RenderTarget.h"

namespace fields {

class DualTargetFramebuffer {
public:
    DualTargetFramebuffer() = default;
    DualTargetFramebuffer(DualTargetFramebuffer&& other) noexcept;
    DualTargetFramebuffer& operator=(DualTargetFramebuffer&& other) noexcept;
    DualTargetFramebuffer(const DualTargetFramebuffer&) = delete;
    DualTargetFramebuffer& operator=(const DualTargetFramebuffer&) = delete;

    bool create(const ffglex::RenderTarget& output0, const ffglex::RenderTarget& output1);
    void release();
    bool exists() const { return framebuffer_ != 0; }
    GLuint framebuffer() const { return framebuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint framebuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace fields
