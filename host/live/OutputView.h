#pragma once
// Shows the plugin's output in the window: its premultiplied pixels over the same checkerboard
// that `ffgl-render render --background checker` composites onto, one output pixel per window
// pixel, so the window shows exactly the frames the renderer writes. GL owner: release() with
// the context current.
#include <GL/glew.h>

namespace live {

class OutputView {
public:
    bool create();
    // Draws `texture` (width x height) into the window's framebuffer with its top-left corner at
    // the window's top-left; windowHeight is the framebuffer's height.
    void draw(GLuint texture, int width, int height, int windowHeight) const;
    void release();

private:
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
};

}  // namespace live
