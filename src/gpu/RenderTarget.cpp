#include "gpu/RenderTarget.h"

#include <utility>

#include "gpu/GLObjectCounts.h"
#include "gpu/ScopedBindings.h"

namespace ffglex {
namespace {

// The formats a target can have: what a pass writes decides the channels, what it must keep
// decides the depth.
struct FormatInfo {
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum dataType;
    int bytesPerTexel;
};
constexpr FormatInfo kFormats[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4}, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},     {GL_RGBA16F, GL_RGBA, GL_FLOAT, 8},
    {GL_RG16F, GL_RG, GL_FLOAT, 4},           {GL_R16F, GL_RED, GL_FLOAT, 2},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},      {GL_RG32F, GL_RG, GL_FLOAT, 8},
    {GL_R32F, GL_RED, GL_FLOAT, 4},
};

const FormatInfo* formatInfo(GLenum internalFormat)
{
    for (const FormatInfo& info : kFormats)
        if (info.internalFormat == internalFormat)
            return &info;
    return nullptr;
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
    const FormatInfo* const info = formatInfo(internalFormat);
    if (framebuffer_ != 0 || !info || !sizeFits(width, height))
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
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, info->pixelFormat,
                     info->dataType, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    countTextureBytes(byteSize());

    ScopedFramebufferBinding bindFramebuffer(framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    release();
    return false;
}

std::int64_t RenderTarget::byteSize() const
{
    const FormatInfo* const info = formatInfo(format_);
    return texture_ && info ? std::int64_t{width_} * height_ * info->bytesPerTexel : 0;
}

void RenderTarget::release()
{
    countTextureBytes(-byteSize());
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
