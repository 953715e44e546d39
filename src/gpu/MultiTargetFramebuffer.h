#pragma once
// A framebuffer that draws into the textures of several equally sized render targets at once
// (fragment output n into the n-th target), so one pass can write results it computes together.
// Move-only; release() frees the framebuffer (the textures stay with their targets).
#include <initializer_list>

#include "gpu/RenderTarget.h"

namespace ffglex {

class MultiTargetFramebuffer {
public:
    static constexpr int kMaxOutputs = 4;

    MultiTargetFramebuffer() = default;
    MultiTargetFramebuffer(MultiTargetFramebuffer&& other) noexcept;
    MultiTargetFramebuffer& operator=(MultiTargetFramebuffer&& other) noexcept;
    MultiTargetFramebuffer(const MultiTargetFramebuffer&) = delete;
    MultiTargetFramebuffer& operator=(const MultiTargetFramebuffer&) = delete;

    // Fails (holding nothing) when a target is missing, the sizes differ or there are more than
    // kMaxOutputs.
    bool create(std::initializer_list<const RenderTarget*> outputs);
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

}  // namespace ffglex
