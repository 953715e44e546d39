/*
 * Reads one pixel back to make the renderer finish the draws behind a framebuffer or a texture.
 * TextureProbe attaches each texture in turn to one framebuffer, made on first use and kept until
 * release().
 */
#include "PixelProbe.h"

namespace bench {

void consumeFramebuffer(GLuint framebuffer)
{
    GLfloat pixel[4];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void TextureProbe::consume(GLuint texture)
{
    if (texture == 0)
        return;
    if (framebuffer_ == 0)
        glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Each call replaces the previous attachment, so one framebuffer serves every texture.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    consumeFramebuffer(framebuffer_);
}

void TextureProbe::release()
{
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
}

}  // namespace bench
