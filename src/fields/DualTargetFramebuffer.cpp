/*
 * Wraps one framebuffer that has two render targets' textures as colour attachments 0 and 1, and
 * remembers their shared size. create replaces any earlier framebuffer and leaves the object empty
 * on failure; a move hands the handle over and leaves the source empty.
 */
#include "fields/DualTargetFramebuffer.h"

#include <utility>

#include "gpu/GLObjectCounts.h"
#include "gpu/ScopedBindings.h"

namespace fields {

DualTargetFramebuffer::DualTargetFramebuffer(DualTargetFramebuffer&& other) noexcept { *this = std::move(other); }

DualTargetFramebuffer& DualTargetFramebuffer::operator=(DualTargetFramebuffer&& other) noexcept
{
    if (this != &other) {
        // std::exchange zeroes the source's handle and size, so the source no longer refers to the
        // framebuffer.
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

bool DualTargetFramebuffer::create(const ffglex::RenderTarget& output0, const ffglex::RenderTarget& output1)
{
    release();
    // Equal sizes are required because one draw writes both outputs at the same pixel positions.
    if (!output0.exists() || !output1.exists() || output0.width() != output1.width() ||
        output0.height() != output1.height())
        return false;
    framebuffer_ = ffglex::genFramebuffer();
    if (framebuffer_ == 0)
        return false;
    static const GLenum kOutputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    bool complete = false;
    {
        ffglex::ScopedFramebufferBinding bind(framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, kOutputs[0], GL_TEXTURE_2D, output0.texture(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, kOutputs[1], GL_TEXTURE_2D, output1.texture(), 0);
        // The draw-buffer list belongs to the framebuffer, so it is set once here.
        glDrawBuffers(2, kOutputs);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        // A framebuffer the driver rejects is freed at once, so width and height stay 0 and the
        // object reads as empty.
        release();
        return false;
    }
    width_ = output0.width();
    height_ = output0.height();
    return true;
}

void DualTargetFramebuffer::release()
{
    ffglex::deleteFramebuffer(framebuffer_);
    width_ = 0;
    height_ = 0;
}

}  // namespace fields
