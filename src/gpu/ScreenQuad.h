#pragma once
// The full-screen quad every pass draws: 6 vertices of (u, v, x, y, z); attribute 0 = position,
// attribute 1 = texture coordinate. Move-only; release() frees the GL objects.
#include "gpu/GL.h"
#include "gpu/TaggedVertexArray.h"

namespace ffglex {

class ScreenQuad {
public:
    ScreenQuad() = default;
    ScreenQuad(ScreenQuad&& other) noexcept;
    ScreenQuad& operator=(ScreenQuad&& other) noexcept;
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    bool initialise();
    // Once a frame: makes the vertex array again when the host deleted it (Remade); Failed when
    // the quad was never made or cannot be made again.
    VertexArrayCheck restore();
    void release();
    // Binds the vertex array, draws, unbinds; draws nothing when not initialised.
    void draw() const;
    bool exists() const { return vao_.exists() && vbo_ != 0; }

private:
    bool describeVertices();
    bool keepsItsVertices();

    TaggedVertexArray vao_;
    GLuint vbo_ = 0;
};

}  // namespace ffglex
