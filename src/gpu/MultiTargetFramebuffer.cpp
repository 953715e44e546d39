/*
 * Builds one framebuffer whose color attachments 0 to n-1 are the textures of up to kMaxOutputs
 * equally sized render targets. create first drops whatever was held, checks the targets, attaches
 * them under a scoped binding and records the size only when the framebuffer is complete; on any
 * failure nothing is held. Moving hands over the name and size and zeroes the source.
 */
#include "gpu/MultiTargetFramebuffer.h"

#include <utility>

#include "gpu/GLObjectCounts.h"
#include "gpu/ScopedBindings.h"

namespace ffglex {
namespace {

// For example, two 1920x1080 targets pass, but 1920x1080 with 1280x720 fails. A null first target
// is caught on the first iteration, before `first` is read.
bool sameSizeTargets(std::initializer_list<const RenderTarget*> outputs)
{
    if (outputs.size() == 0 || outputs.size() > MultiTargetFramebuffer::kMaxOutputs)
        return false;
    const RenderTarget* first = *outputs.begin();
    for (const RenderTarget* target : outputs)
        if (!target || !target->exists() || target->width() != first->width() || target->height() != first->height())
            return false;
    return true;
}

}  // namespace

// Members start at their zero defaults, so the delegated move assignment only copies the other
// object's values in.
MultiTargetFramebuffer::MultiTargetFramebuffer(MultiTargetFramebuffer&& other) noexcept { *this = std::move(other); }

MultiTargetFramebuffer& MultiTargetFramebuffer::operator=(MultiTargetFramebuffer&& other) noexcept
{
    if (this != &other) {
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

bool MultiTargetFramebuffer::create(std::initializer_list<const RenderTarget*> outputs)
{
    release();
    if (!sameSizeTargets(outputs))
        return false;
    framebuffer_ = genFramebuffer();
    if (framebuffer_ == 0)
        return false;
    // `count` picks both the slot and the attachment: the third target goes to
    // GL_COLOR_ATTACHMENT2.
    GLenum attachments[kMaxOutputs] = {};
    GLsizei count = 0;
    bool complete = false;
    {
        ScopedFramebufferBinding bind(framebuffer_);
        for (const RenderTarget* target : outputs) {
            attachments[count] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(count);
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[count], GL_TEXTURE_2D, target->texture(), 0);
            ++count;
        }
        // The draw-buffer list belongs to the framebuffer, so it is set once here.
        glDrawBuffers(count, attachments);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // release() deletes the incomplete framebuffer and zeroes the size, so a failed create holds
    // nothing.
    if (!complete) {
        release();
        return false;
    }
    width_ = (*outputs.begin())->width();
    height_ = (*outputs.begin())->height();
    return true;
}

void MultiTargetFramebuffer::release()
{
    // deleteFramebuffer zeroes the name and does nothing on 0, so release() may be called again.
    deleteFramebuffer(framebuffer_);
    width_ = 0;
    height_ = 0;
}

}  // namespace ffglex
