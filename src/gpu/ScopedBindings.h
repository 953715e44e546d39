#pragma once
// Bindings that undo themselves when they end, also when a pass is left early.
#include "gpu/GL.h"

namespace ffglex {

// Binds a framebuffer to GL_FRAMEBUFFER; at its end the draw and read bindings seen on entry
// are bound back separately.
class ScopedFramebufferBinding {
public:
    explicit ScopedFramebufferBinding(GLuint framebuffer);
    ~ScopedFramebufferBinding();
    ScopedFramebufferBinding(const ScopedFramebufferBinding&) = delete;
    ScopedFramebufferBinding& operator=(const ScopedFramebufferBinding&) = delete;

private:
    GLint previousDraw_ = 0;
    GLint previousRead_ = 0;
};

// glUseProgram(program); at its end glUseProgram(0).
class ScopedProgramBinding {
public:
    explicit ScopedProgramBinding(GLuint program);
    ~ScopedProgramBinding();
    ScopedProgramBinding(const ScopedProgramBinding&) = delete;
    ScopedProgramBinding& operator=(const ScopedProgramBinding&) = delete;
};

// Selects texture unit n; at its end selects GL_TEXTURE0.
class ScopedTextureUnit {
public:
    explicit ScopedTextureUnit(GLuint unit);
    ~ScopedTextureUnit();
    ScopedTextureUnit(const ScopedTextureUnit&) = delete;
    ScopedTextureUnit& operator=(const ScopedTextureUnit&) = delete;
};

// Binds a texture on the active unit; at its end binds 0 on whichever unit is active then.
class ScopedTextureBinding {
public:
    ScopedTextureBinding(GLenum target, GLuint texture);
    ~ScopedTextureBinding();
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLenum target_;
};

class Scoped2DTextureBinding : public ScopedTextureBinding {
public:
    explicit Scoped2DTextureBinding(GLuint texture) : ScopedTextureBinding(GL_TEXTURE_2D, texture) {}
};

}  // namespace ffglex
