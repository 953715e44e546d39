/*
 * Reads what the bound draw framebuffer's first draw buffer is, using GL state queries only, so
 * that the render can notice when a host hands over a colour buffer of another kind. It returns
 * the all-zero format when no draw buffer is set, or when a framebuffer object has nothing
 * attached at that buffer. The default framebuffer reports kind 1 without any attachment query. An
 * attached buffer reports kind 2 with its component type, channel sizes and encoding.
 */
#include "debris/DrawFormat.h"

namespace debris {
namespace {

GLint attachmentParameter(GLenum attachment, GLenum name)
{
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
    return value;
}

}  // namespace

DrawFormat currentDrawFormat()
{
    DrawFormat format;
    GLint framebuffer = 0, drawBuffer = GL_NONE;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
    // A GL_NONE first draw buffer writes no colour, so it reports kind 0 even when the default
    // framebuffer is bound.
    if (drawBuffer == GL_NONE)
        return format;
    // On the default framebuffer the draw buffer is a buffer such as GL_BACK, not an attachment
    // point, so its fields stay 0.
    if (framebuffer == 0) {
        format.framebufferKind = 1;
        return format;
    }
    // For a framebuffer object the draw buffer value is the attachment point itself, such as
    // GL_COLOR_ATTACHMENT0.
    const GLenum attachment = static_cast<GLenum>(drawBuffer);
    if (attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) == GL_NONE)
        return format;
    format.framebufferKind = 2;
    format.componentType = attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
    format.red = attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
    format.green = attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
    format.blue = attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
    format.alpha = attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    format.encoding = attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING);
    return format;
}

}  // namespace debris
