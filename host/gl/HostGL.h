#pragma once
// The host's own GL objects: move-only owners with an explicit release() (the context must be
// current then); destructors never touch GL.
#include <GL/glew.h>

#include <string>

#include "media/Image.h"

namespace host {

// An RGBA8 GL_TEXTURE_2D whose storage may be larger than the image it holds.
class GLTexture {
public:
    GLTexture() = default;
    GLTexture(GLTexture&& other) noexcept { *this = std::move(other); }
    GLTexture& operator=(GLTexture&& other) noexcept;
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    bool create(int storageWidth, int storageHeight);
    // Writes the image at the bottom-left of the storage, bottom row first as GL counts.
    void upload(const Image& topDown);
    // Fills the whole storage with one premultiplied colour (what padding shows).
    void fill(const uint8_t rgba[4]);
    void release();

    GLuint name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint name_ = 0;
    int width_ = 0, height_ = 0;
};

// A framebuffer with one colour attachment.
class GLFramebuffer {
public:
    GLFramebuffer() = default;
    GLFramebuffer(GLFramebuffer&& other) noexcept { *this = std::move(other); }
    GLFramebuffer& operator=(GLFramebuffer&& other) noexcept;
    GLFramebuffer(const GLFramebuffer&) = delete;
    GLFramebuffer& operator=(const GLFramebuffer&) = delete;

    bool create(const GLTexture& colour);
    void release();
    GLuint name() const { return name_; }

private:
    GLuint name_ = 0;
};

// Compiles and links a vertex and a fragment text into a program of the host's own; 0 with the
// compiler's or linker's messages appended to *log on failure. The caller deletes the program.
GLuint linkProgram(const std::string& vertexText, const std::string& fragmentText, std::string* log = nullptr);

// What a rough host leaves current around its calls to a plugin: a program of its own and a
// texture of its own on unit 0 (or the input, while a frame is processed).
class RoughGLState {
public:
    RoughGLState() = default;
    RoughGLState(RoughGLState&& other) noexcept { *this = std::move(other); }
    RoughGLState& operator=(RoughGLState&& other) noexcept;
    RoughGLState(const RoughGLState&) = delete;
    RoughGLState& operator=(const RoughGLState&) = delete;

    bool create();
    void release();
    // Leaves the program current and `texture` (its own when 0) bound on unit 0, unit 0 active.
    void leaveBound(GLuint texture = 0) const;

private:
    GLuint program_ = 0;
    GLuint texture_ = 0;
};

// Reads a framebuffer's w x h pixels into a top-down image; leaves no framebuffer bound.
Image readFramebuffer(GLuint framebuffer, int width, int height);

}  // namespace host
