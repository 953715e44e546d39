#include "gpu/ScopedBindings.h"

namespace ffglex {

ScopedFramebufferBinding::ScopedFramebufferBinding(GLuint framebuffer)
{
    // Draw and read may differ on entry (a host blitting, say); both go back as they were.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

ScopedFramebufferBinding::~ScopedFramebufferBinding()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
}

ScopedProgramBinding::ScopedProgramBinding(GLuint program) { glUseProgram(program); }

// The host contract wants no program current between calls, so 0 rather than the previous one.
ScopedProgramBinding::~ScopedProgramBinding() { glUseProgram(0); }

ScopedTextureUnit::ScopedTextureUnit(GLuint unit) { glActiveTexture(GL_TEXTURE0 + unit); }

ScopedTextureUnit::~ScopedTextureUnit() { glActiveTexture(GL_TEXTURE0); }

ScopedTextureBinding::ScopedTextureBinding(GLenum target, GLuint texture) : target_(target)
{
    glBindTexture(target, texture);
}

ScopedTextureBinding::~ScopedTextureBinding() { glBindTexture(target_, 0); }

}  // namespace ffglex
