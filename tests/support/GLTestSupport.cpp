/*
 * Keeps one headless GL context for the whole test process, made on the first ensureGLContext
 * call, and adds helpers that read pixels back and upload textures. The context sits in a
 * function-local static so that it lives until exit. Creation is attempted once and its outcome
 * remembered. readPixels saves the read-framebuffer binding and restores it afterwards.
 */
#include "support/GLTestSupport.h"

#include <cstdio>
#include <memory>
#include <string>

#include "gl/GLContext.h"

namespace zdtest {
namespace {
std::unique_ptr<host::GLContext>& context()
{
    static std::unique_ptr<host::GLContext> c;
    return c;
}
}  // namespace

bool ensureGLContext()
{
    // A failure is remembered: later calls return false without retrying or printing again.
    static bool tried = false, ok = false;
    if (!tried) {
        tried = true;
        std::string error;
        context() = host::GLContext::create(&error);
        // Short-circuit: GL is loaded only when a context was actually made.
        ok = context() && host::GLContext::loadGL(&error);
        if (!ok)
            std::fprintf(stderr, "GL test context: %s\n", error.c_str());
    }
    // Made current on every call, so a test gets it back after another context was current on this
    // thread.
    if (ok)
        context()->makeCurrent();
    return ok;
}

void* glContextHandle() { return context() ? context()->handle() : nullptr; }

template <typename T>
static std::vector<T> readPixels(GLuint fbo, int x, int y, int w, int h, GLenum type)
{
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    // An fbo of 0 keeps the current read binding rather than selecting the default framebuffer.
    if (fbo)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Four components per pixel, so a 3x2 region gives 24 elements.
    std::vector<T> out(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, type, out.data());
    // Restored even when fbo was 0, which is harmless.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

std::vector<float> readPixelsFloat(GLuint fbo, int x, int y, int w, int h)
{
    return readPixels<float>(fbo, x, y, w, h, GL_FLOAT);
}

std::vector<uint8_t> readPixelsBytes(GLuint fbo, int x, int y, int w, int h)
{
    return readPixels<uint8_t>(fbo, x, y, w, h, GL_UNSIGNED_BYTE);
}

GLuint makeTexture(const std::vector<uint8_t>& rgba, int w, int h, int storageW, int storageH)
{
    // A storage size of zero or less means the image size: w=4, h=2, storageW=8 gives 8x2 storage,
    // with the image in the left four columns.
    storageW = storageW > 0 ? storageW : w;
    storageH = storageH > 0 ? storageH : h;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Storage is allocated without data, so texels outside the w x h image are undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, storageW, storageH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Setting the min filter matters: the default min filter uses mipmaps, and it would leave this
    // single-level texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace zdtest
