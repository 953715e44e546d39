/*
 * Hosts a plugin in-process for pipeline tests. HostTarget owns a colour texture attached to a
 * framebuffer, which processInto binds as the output. HostInput wraps an uploaded texture in the
 * FFGL record that processInto passes as the only input. rampImage supplies the test picture. Both
 * structs need a current GL context for create and release.
 */
#include "PipelineTestSupport.h"

#include <algorithm>

#include "support/GLTestSupport.h"

namespace zdtest {

// RGBA8 storage is given byte data and any other format float data. The result reports framebuffer
// completeness, and the clear below runs even when the framebuffer is incomplete.
bool HostTarget::create(int w, int h, GLenum internalFormat)
{
    width = w;
    height = h;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Null data leaves the storage undefined, which is why the framebuffer is cleared to
    // transparent black before returning.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, GL_RGBA,
                 internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Read while the framebuffer is still bound, since the status check applies to the bound
    // framebuffer.
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void HostTarget::release()
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    // Zeroed so that a second release deletes name 0, which GL ignores.
    framebuffer = texture = 0;
}

std::vector<uint8_t> HostTarget::read() const { return readPixelsBytes(framebuffer, 0, 0, width, height); }

std::vector<float> HostTarget::readFloat() const { return readPixelsFloat(framebuffer, 0, 0, width, height); }

bool HostInput::create(const std::vector<uint8_t>& rgba, int w, int h, int storageW, int storageH)
{
    // A storage size of zero or less means the storage matches the image; for example, create(px,
    // 64, 36) records 64 x 36 for both.
    storageW = storageW > 0 ? storageW : w;
    storageH = storageH > 0 ? storageH : h;
    record = {static_cast<FFUInt32>(w), static_cast<FFUInt32>(h), static_cast<FFUInt32>(storageW),
              static_cast<FFUInt32>(storageH), makeTexture(rgba, w, h, storageW, storageH)};
    return record.Handle != 0;
}

void HostInput::release()
{
    glDeleteTextures(1, &record.Handle);
    record.Handle = 0;
}

std::vector<uint8_t> rampImage(int w, int h)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // Alpha ramps from 128 at the left column to 255 at the right; max(1, ...) keeps a
            // one-pixel-wide image from dividing by zero.
            const int a = 128 + (127 * x) / std::max(1, w - 1);
            // Each colour channel is scaled by a, so it never exceeds alpha and the picture stays
            // premultiplied; for example, x = 63, w = 64 gives a = 255 and red = 255.
            p[0] = static_cast<uint8_t>((a * x) / std::max(1, w - 1));
            p[1] = static_cast<uint8_t>((a * y) / std::max(1, h - 1));
            p[2] = static_cast<uint8_t>(a / 2);
            p[3] = static_cast<uint8_t>(a);
        }
    return px;
}

FFResult processInto(CFFGLPlugin& plugin, const HostInput& input, const HostTarget& target, int vx, int vy, int vw,
                     int vh)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // A negative width or height selects the whole target.
    glViewport(vx, vy, vw < 0 ? target.width : vw, vh < 0 ? target.height : vh);
    // The record is copied into a local that the inputs array points at, so the frame struct is
    // only valid during this call.
    FFGLTextureStruct record = input.record;
    FFGLTextureStruct* inputs[] = {&record};
    ProcessOpenGLStruct frame{1, inputs, target.framebuffer};
    return plugin.ProcessOpenGL(&frame);
}

}  // namespace zdtest
