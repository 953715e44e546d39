/*
 * Creates the Linux headless context. surfacelessDisplay finds and initializes a Mesa surfaceless
 * EGL display and caches it; GLContext::create binds the desktop OpenGL API, asks that display for
 * a 4.1 core context with no config and no surface, wraps it in EglContext and makes it current.
 * EglContext owns only the context: the display stays initialized for the rest of the process and
 * is shared by every context made here.
 */
#include "gl/GLContext.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace host {
namespace {

class EglContext final : public GLContext {
public:
    EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    // The context is unbound first if it is current on this thread; EGL only frees a context once
    // no thread has it current.
    ~EglContext() override
    {
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    bool makeCurrent() override { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE; }
    void doneCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    void* handle() const override { return context_; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

EGLDisplay surfacelessDisplay(std::string* error)
{
    // Cached only on success, so a failed lookup is tried again on the next create().
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY)
        return display;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        if (error) *error = "EGL: eglGetPlatformDisplayEXT is not available";
        return EGL_NO_DISPLAY;
    }
    // A surfaceless platform display needs no window system, which lets the host run without a
    // display server.
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        if (error) *error = "EGL: no surfaceless display (is libegl-mesa0 installed?)";
        return EGL_NO_DISPLAY;
    }
    display = d;
    return display;
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(std::string* error)
{
    EGLDisplay display = surfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error) *error = "EGL: OpenGL API not available";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // EGL_NO_CONFIG_KHR is enough because the context is only ever made current with
    // EGL_NO_SURFACE and renders into framebuffer objects.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        if (error) *error = "EGL: could not create an OpenGL 4.1 core context";
        return nullptr;
    }
    auto result = std::make_unique<EglContext>(display, context);
    // On failure `result` is destroyed on return, which destroys the new context as well.
    if (!result->makeCurrent()) {
        if (error) *error = "EGL: could not make the context current";
        return nullptr;
    }
    return result;
}

}  // namespace host
