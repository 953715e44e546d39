#pragma once
// The full-screen quad every pass draws: 6 vertices of (u, v, x, y, z); attribute 0 = position,
// attribute 1 = texture coordinate. Move-only; release() frees the GL objects.
#include "gpu/GL.h"

namespace ffglex {

class ScreenQuad {
public:
    ScreenQuad() = default;
    ScreenQuad(ScreenQuad&& other) noexcept;
    ScreenQuad& operator=(ScreenQuad&& other) noexcept;
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    bool initialise();
    void release();
    // Binds the vertex array, draws, unbinds; draws nothing when not initialised.
    void draw() const;
    bool exists() const { return vao_ != 0 && vbo_ != 0; }

private:
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
};

}  // namespace ffglex
