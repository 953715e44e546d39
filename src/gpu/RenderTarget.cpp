#include "gpu/RenderTarget.h"

#include <utility>

#include "gpu/GLObjectCounts.h"
#include "gpu/ScopedBindings.h"

namespace ffglex {
namespace {

GLenum dataTypeFor(GLenum internalFormat)
{
    return internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
}

// A size GL would refuse with an error (a huge viewport, a host's absurd texture record) is
// refused here, without one.
bool sizeFits(int width, int height)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return width > 0 && height > 0 && width <= limit && height <= limit;
}

}  // namespace

RenderTarget::RenderTarget(RenderTarget&& other) noexcept { *this = std::move(other); }

// Assigning over a target that still holds GL objects would lose them: owners release first.
RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept
{
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        format_ = other.format_;
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        texture_ = std::exchange(other.texture_, 0);
    }
    return *this;
}

bool RenderTarget::create(int width, int height, GLenum internalFormat)
{
    if (framebuffer_ != 0 || !sizeFits(width, height))
        return false;
    width_ = width;
    height_ = height;
    format_ = internalFormat;

    framebuffer_ = genFramebuffer();
    if (framebuffer_ == 0) {
        release();
        return false;
    }
    texture_ = genTexture();
    if (texture_ == 0) {
        release();
        return false;
    }
    {
        Scoped2DTextureBinding bindTexture(texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA,
                     dataTypeFor(internalFormat), nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    ScopedFramebufferBinding bindFramebuffer(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    release();
    return false;
}

void RenderTarget::release()
{
    width_ = 0;
    height_ = 0;
    deleteFramebuffer(framebuffer_);
    deleteTexture(texture_);
}

void RenderTarget::clear()
{
    if (!exists())
        return;
    // glClearBuffer leaves the clear colour and the viewport alone, so only the binding needs undoing.
    static const GLfloat transparent[4] = {0.f, 0.f, 0.f, 0.f};
    ScopedFramebufferBinding bind(framebuffer_);
    glClearBufferfv(GL_COLOR, 0, transparent);
}

FFGLTextureStruct RenderTarget::textureRecord() const
{
    const auto w = static_cast<FFUInt32>(width_);
    const auto h = static_cast<FFUInt32>(height_);
    return FFGLTextureStruct{w, h, w, h, texture_};
}

}  // namespace ffglex
