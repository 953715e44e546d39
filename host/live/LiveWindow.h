#pragma once
// The live window: a resizable GLFW window whose OpenGL 4.1 core context is the context the
// plugin renders in, with Dear ImGui (its GLFW and OpenGL 3 back ends) for the control panel.
// Keys pressed arrive as names (space, right, s, r, f, q, escape); keys typed into a text field
// of the panel are the panel's.
#include <memory>
#include <string>
#include <vector>

#include "live/WindowLayout.h"
#include "media/Image.h"

struct GLFWwindow;

namespace live {

class LiveWindow {
public:
    // Opens the window and makes its context current, with GL loaded and ImGui set up; nullptr with
    // a message when there is no display or no 4.1 core context.
    static std::unique_ptr<LiveWindow> open(int width, int height, const std::string& title, std::string* error);
    // The usable part of the primary screen (without task bars and docks); 0 x 0 when unknown.
    static Size screenArea();
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Events since the last call, then a new ImGui frame.
    void beginFrame();
    // The ImGui panel drawn over what is in the framebuffer; `capture` reads the whole window
    // (before it is shown); then the frame is shown.
    void endFrame(host::Image* capture = nullptr);

    bool closing() const;
    void close();
    // Keys pressed since the last call.
    std::vector<std::string> takeKeys();
    // Framebuffer size in pixels.
    int width() const;
    int height() const;
    Size size() const { return {width(), height()}; }
    // Sets the window's size and waits (a little) until the framebuffer has it.
    void resize(int width, int height);
    // Full screen and back to the size it had, waiting (a little) until the framebuffer has it.
    void toggleFullScreen();
    bool fullScreen() const { return fullScreen_; }
    // A pointer position, in window pixels, that the panel sees instead of the mouse's from the
    // next frame on (a script's hover).
    void setPointer(float x, float y);

private:
    explicit LiveWindow(GLFWwindow* window) : window_(window) {}
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    void waitForFramebuffer(int width, int height);

    GLFWwindow* window_;
    std::vector<std::string> keys_;
    bool fullScreen_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;
    bool pointerSet_ = false;
    float pointerX_ = 0.0f, pointerY_ = 0.0f;
};

}  // namespace live
