/*
 * Creates the Windows context. HiddenWindow registers its window class once per process, opens a
 * 16x16 window that is never shown and gives its device context a 32-bit RGBA pixel format with
 * depth and stencil. A throwaway legacy context made current on that device context yields
 * wglCreateContextAttribsARB, which then creates the 4.1 core context. WglContext owns the window
 * and the context together, so the device context it makes current lives as long as the context
 * does.
 */
#include "gl/GLContext.h"

#include <windows.h>

#include <GL/glew.h>
#include <GL/wglew.h>

namespace host {
namespace {

constexpr wchar_t kWindowClass[] = L"ffglhost.hidden";

// Writes the message only when the caller asked for one.
void fail(std::string* error, const char* message)
{
    if (error)
        *error = message;
}

bool registerWindowClass()
{
    // The lambda runs once; a failed registration is remembered and never retried, so every later
    // open() fails too.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

// A window that is never shown: WGL needs a device context with a pixel format even though
// every frame goes into framebuffer objects.
class HiddenWindow {
public:
    HiddenWindow() = default;
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    ~HiddenWindow()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
        if (window_)
            DestroyWindow(window_);
    }

    bool open()
    {
        if (!registerWindowClass())
            return false;
        // The size is irrelevant since nothing is drawn to the window itself.
        window_ = CreateWindowExW(0, kWindowClass, L"ffglhost", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  0, 0, 16, 16, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // dc_ stays null when the window could not be created, so open() returns false and the
        // destructor releases only what was obtained.
        dc_ = window_ ? GetDC(window_) : nullptr;
        return dc_ && choosePixelFormat();
    }
    HDC dc() const { return dc_; }

private:
    bool choosePixelFormat()
    {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof(pfd);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cAlphaBits = 8;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        pfd.iLayerType = PFD_MAIN_PLANE;
        // ChoosePixelFormat returns the closest supported match, not necessarily exactly this
        // descriptor; 0 means none.
        const int format = ChoosePixelFormat(dc_, &pfd);
        return format != 0 && SetPixelFormat(dc_, format, &pfd);
    }

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

class WglContext final : public GLContext {
public:
    // Taking the window makes its lifetime follow the context's.
    WglContext(std::unique_ptr<HiddenWindow> window, HGLRC context) : window_(std::move(window)), context_(context) {}
    // The destructor body deletes the context before the members are destroyed, so the window and
    // its device context outlive the context.
    ~WglContext() override
    {
        if (wglGetCurrentContext() == context_)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
    }
    bool makeCurrent() override { return wglMakeCurrent(window_->dc(), context_) == TRUE; }
    void doneCurrent() override { wglMakeCurrent(nullptr, nullptr); }
    void* handle() const override { return context_; }

private:
    std::unique_ptr<HiddenWindow> window_;
    HGLRC context_;
};

// wglCreateContextAttribsARB is only reachable through a legacy context made current first.
PFNWGLCREATECONTEXTATTRIBSARBPROC loadCreateContextAttribs(HDC dc)
{
    // The bootstrap context exists only so wglGetProcAddress can be called while a context is
    // current.
    HGLRC bootstrap = wglCreateContext(dc);
    if (!bootstrap || !wglMakeCurrent(dc, bootstrap)) {
        if (bootstrap)
            wglDeleteContext(bootstrap);
        return nullptr;
    }
    auto create = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
    // Unbound before deleting, so nothing is left current; the pointer obtained stays usable for
    // contexts on the same device.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(bootstrap);
    return create;
}

}  // namespace

std::unique_ptr<GLContext> GLContext::create(std::string* error)
{
    // Owned by unique_ptr so every early return below releases the device context and destroys the
    // window.
    auto window = std::make_unique<HiddenWindow>();
    if (!window->open()) {
        fail(error, "WGL: could not open a hidden window with an OpenGL pixel format (is a display available?)");
        return nullptr;
    }
    PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = loadCreateContextAttribs(window->dc());
    if (!createContextAttribs) {
        fail(error, "WGL: wglCreateContextAttribsARB is not available");
        return nullptr;
    }
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 1,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    // nullptr: the new context shares objects with no other context.
    HGLRC context = createContextAttribs(window->dc(), nullptr, attributes);
    if (!context) {
        fail(error, "WGL: could not create an OpenGL 4.1 core context");
        return nullptr;
    }
    auto result = std::make_unique<WglContext>(std::move(window), context);
    // If this fails, `result` is destroyed on return, deleting the context and then the window.
    if (!result->makeCurrent()) {
        fail(error, "WGL: could not make the context current");
        return nullptr;
    }
    return result;
}

}  // namespace host
