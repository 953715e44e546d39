/*
 * Wraps one GLFW window with an OpenGL 4.1 core context and Dear ImGui. open creates the window,
 * loads GL and starts ImGui. Each frame is bracketed by beginFrame, which polls events and starts
 * the ImGui frame, and endFrame, which renders ImGui, optionally reads the back buffer, and swaps.
 * The key callback queues key names that takeKeys empties. A pointer set by setPointer overrides
 * the mouse on every later frame, and resizes and full-screen switches wait for the framebuffer to
 * reach the new size.
 */
#include "live/LiveWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "gl/GLContext.h"
#include "gl/HostGL.h"

namespace live {
namespace {

// Names the GLFW keys the session acts on; any other key gives null, and onKey drops it.
const char* keyName(int key)
{
    switch (key) {
    case GLFW_KEY_SPACE: return "space";
    case GLFW_KEY_RIGHT: return "right";
    case GLFW_KEY_S: return "s";
    case GLFW_KEY_R: return "r";
    case GLFW_KEY_F: return "f";
    case GLFW_KEY_Q: return "q";
    case GLFW_KEY_ESCAPE: return "escape";
    default: return nullptr;
    }
}

std::string glfwMessage()
{
    const char* description = nullptr;
    glfwGetError(&description);
    return description ? description : "unknown reason";
}

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(int width, int height, const std::string& title, std::string* error)
{
    if (!glfwInit()) {
        if (error) *error = "cannot open a window (no display?): " + glfwMessage();
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* handle = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!handle) {
        if (error) *error = "cannot open an OpenGL 4.1 core window: " + glfwMessage();
        glfwTerminate();
        return nullptr;
    }
    std::unique_ptr<LiveWindow> window(new LiveWindow(handle));
    glfwMakeContextCurrent(handle);
    // An interval of 1 ties buffer swaps to the display's refresh.
    glfwSwapInterval(1);
    if (!host::GLContext::loadGL(error))
        return nullptr;
    // The user pointer lets the static onKey find this object.
    glfwSetWindowUserPointer(handle, window.get());
    glfwSetKeyCallback(handle, &LiveWindow::onKey);  // before ImGui, which calls it on
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the layout is the program's, not a file's
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(handle, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");
    return window;
}

// The primary monitor's work area. It is 0x0 when GLFW cannot start or there is no monitor. It can
// be called before open because glfwInit returns at once when GLFW is already initialized.
Size LiveWindow::screenArea()
{
    if (!glfwInit())
        return {};
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor)
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
    return {std::max(0, width), std::max(0, height)};
}

// ImGui's backends shut down before the window they hook is destroyed, and GLFW terminates last.
LiveWindow::~LiveWindow()
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window_);
    glfwTerminate();
}

void LiveWindow::onKey(GLFWwindow* handle, int key, int, int action, int)
{
    auto* window = static_cast<LiveWindow*>(glfwGetWindowUserPointer(handle));
    const char* name = keyName(key);
    // Presses and auto-repeats are queued but releases are not, so holding right keeps stepping.
    if (!window || !name || (action != GLFW_PRESS && action != GLFW_REPEAT))
        return;
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput)
        return;  // typing into the panel
    window->keys_.push_back(name);
}

void LiveWindow::beginFrame()
{
    glfwPollEvents();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    if (pointerSet_)
        ImGui::GetIO().MousePos = ImVec2(pointerX_, pointerY_);
    ImGui::NewFrame();
}

void LiveWindow::endFrame(host::Image* capture)
{
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width(), height());
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The back buffer is read before the swap, while it still holds this frame.
    if (capture) {
        glReadBuffer(GL_BACK);
        *capture = host::readFramebuffer(0, width(), height());
    }
    glfwSwapBuffers(window_);
}

bool LiveWindow::closing() const { return glfwWindowShouldClose(window_); }
void LiveWindow::close() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

std::vector<std::string> LiveWindow::takeKeys() { return std::exchange(keys_, {}); }

// Framebuffer pixels, which viewports and readbacks use; these can differ from the window's size
// on scaled displays.
int LiveWindow::width() const
{
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return w;
}

int LiveWindow::height() const
{
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    return h;
}

void LiveWindow::resize(int width, int height)
{
    glfwSetWindowSize(window_, width, height);
    waitForFramebuffer(width, height);
}

void LiveWindow::waitForFramebuffer(int width, int height)
{
    // At most 300 polls 10 ms apart, about 3 seconds; it then returns even if the size never
    // arrives.
    for (int i = 0; i < 300 && (this->width() != width || this->height() != height); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        glfwPollEvents();
    }
}

void LiveWindow::setPointer(float x, float y)
{
    pointerSet_ = true;
    pointerX_ = x;
    pointerY_ = y;
}

void LiveWindow::toggleFullScreen()
{
    // Entering full screen saves the windowed position and size and takes the primary monitor's
    // current video mode. With no monitor or mode it returns without changing state. Leaving
    // restores the saved position and size.
    if (!fullScreen_) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode)
            return;
        glfwGetWindowPos(window_, &windowedX_, &windowedY_);
        glfwGetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        waitForFramebuffer(mode->width, mode->height);
    } else {
        glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedWidth_, windowedHeight_, GLFW_DONT_CARE);
        waitForFramebuffer(windowedWidth_, windowedHeight_);
    }
    fullScreen_ = !fullScreen_;
}

}  // namespace live
