#pragma once
// A framebuffer with one single-level colour texture (linear filtering, clamp to edge) of one of
// the formats RGBA8, RG8, R8, RGBA16F, RG16F, R16F, RGBA32F, RG32F, R32F.
// Move-only; the destructor never touches GL: release() does, with a context current.
#include <cstdint>

#include "ffgl/FFGLTypes.h"
#include "gpu/GL.h"

namespace ffglex {

class RenderTarget {
public:
    RenderTarget() = default;
    RenderTarget(RenderTarget&& other) noexcept;
    RenderTarget& operator=(RenderTarget&& other) noexcept;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    ~RenderTarget() = default;

    // Fails without changing anything when the target already has a framebuffer. Contents are
    // undefined until drawn or cleared.
    bool create(int width, int height, GLenum internalFormat);
    void release();
    // Clears to (0,0,0,0) through its own framebuffer; restores the framebuffer bindings and
    // viewport it found.
    void clear();

    bool exists() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    GLenum internalFormat() const { return format_; }
    std::int64_t byteSize() const;  // of the texture's storage; 0 when released
    GLuint framebuffer() const { return framebuffer_; }
    GLuint texture() const { return texture_; }
    FFGLTextureStruct textureRecord() const;

private:
    int width_ = 0;
    int height_ = 0;
    GLenum format_ = GL_RGBA8;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
};

}  // namespace ffglex
