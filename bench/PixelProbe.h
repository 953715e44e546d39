#pragma once
// Consuming a frame: reading one pixel back makes the renderer finish every draw that led to it.
// A benchmark that never looks at its output may time a renderer that skipped a full-screen draw
// the next draw covered.
#include <GL/glew.h>

namespace bench {

// Reads pixel (0, 0) of a framebuffer's first colour attachment; leaves no read framebuffer bound.
void consumeFramebuffer(GLuint framebuffer);

// The same for a texture, through a scratch framebuffer of its own. Move-only; release() with the
// context current, the destructor never touches GL.
class TextureProbe {
public:
    TextureProbe() = default;
    TextureProbe(const TextureProbe&) = delete;
    TextureProbe& operator=(const TextureProbe&) = delete;

    // Does nothing for texture 0.
    void consume(GLuint texture);
    void release();

private:
    GLuint framebuffer_ = 0;
};

}  // namespace bench
