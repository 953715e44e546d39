/*
 * Makes headless EGL contexts on one surfaceless display, each either alone or in the share group
 * of a given context, and counts the live GL objects of the current context. The display is looked
 * up and initialized once per process, and every context and doneCurrent use it. create binds the
 * OpenGL API, asks for a 4.1 core context without a config, and makes it current on the calling
 * thread. The destructor releases the context only if it is current on this thread, then destroys
 * it.
 */
#include "support/EglContexts.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace zdtest {
namespace {

// The surfaceless display; the same one the host library's contexts use.
EGLDisplay display(std::string* error)
{
    // A static local is initialized once, even across threads. A failure is kept too, so later
    // calls do not retry; each of them reports the error again.
    static EGLDisplay d = [] {
        // An extension entry point, fetched at run time; when it is absent the display stays
        // EGL_NO_DISPLAY.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay made = getPlatformDisplay
                              ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                              : EGL_NO_DISPLAY;
        EGLint major = 0, minor = 0;
        return made != EGL_NO_DISPLAY && eglInitialize(made, &major, &minor) ? made : EGL_NO_DISPLAY;
    }();
    if (d == EGL_NO_DISPLAY && error)
        *error = "EGL: no surfaceless display";
    return d;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::create(void* shareWith, std::string* error)
{
    EGLDisplay d = display(error);
    // eglBindAPI applies per thread, so it is repeated on every create, which may run on a new
    // thread.
    if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // With no config the context can only be made current without surfaces, as makeCurrent does.
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, shareWith ? static_cast<EGLContext>(shareWith) : EGL_NO_CONTEXT,
                                    attributes);
    if (c == EGL_NO_CONTEXT) {
        if (error)
            *error = "EGL: no 4.1 core context";
        return nullptr;
    }
    std::unique_ptr<EglContext> made(new EglContext(d, c));
    // Returning early here lets the unique_ptr run the destructor, which destroys the context.
    if (!made->makeCurrent()) {
        if (error)
            *error = "EGL: cannot make the context current";
        return nullptr;
    }
    return made;
}

EglContext::~EglContext()
{
    if (eglGetCurrentContext() == context_)
        doneCurrent();
    eglDestroyContext(display_, context_);
}

bool EglContext::makeCurrent() { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE; }

void EglContext::doneCurrent()
{
    // A static member has no display_, so it takes the cached display that every context was made
    // on.
    eglMakeCurrent(display(nullptr), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

ContextCensus ContextCensus::take(unsigned highest)
{
    ContextCensus c;
    // Name 0 is never an object, so probing starts at 1; names above `highest` go uncounted. The
    // default of 2048 costs 12288 glIs calls.
    for (GLuint name = 1; name <= highest; ++name) {
        c.textures += glIsTexture(name) == GL_TRUE;
        c.framebuffers += glIsFramebuffer(name) == GL_TRUE;
        c.vertexArrays += glIsVertexArray(name) == GL_TRUE;
        c.buffers += glIsBuffer(name) == GL_TRUE;
        c.programs += glIsProgram(name) == GL_TRUE;
        c.queries += glIsQuery(name) == GL_TRUE;
    }
    return c;
}

}  // namespace zdtest
