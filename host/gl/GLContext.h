#pragma once
// A headless OpenGL 4.1 core context owned by the host: EGL surfaceless on Linux, a hidden
// window with WGL on Windows. Rendering goes into framebuffer objects.
#include <memory>
#include <string>

namespace host {

class GLContext {
public:
    // Creates a context and makes it current on this thread; nullptr with a message on failure.
    static std::unique_ptr<GLContext> create(std::string* error = nullptr);
    virtual ~GLContext() = default;
    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    // Opaque handle (EGLContext / HGLRC), the value a plugin sees as "current context".
    virtual void* handle() const = 0;
    // Loads GL entry points with GLEW for the host's own use (once per process).
    static bool loadGL(std::string* error = nullptr);
};

}  // namespace host
