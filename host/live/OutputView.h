#pragma once
// Shows the plugin's output in the window: its premultiplied pixels over the same checkerboard
// that `ffgl-render render --background checker` composites onto, one output pixel per window
// pixel, so the window shows exactly the frames the renderer writes. An output shown smaller
// than it is (too large for the screen) is filtered down to its place. GL owner: release() with
// the context current.
#include <GL/glew.h>

#include "live/WindowLayout.h"

namespace live {

class OutputView {
public:
    bool create();
    // Draws `texture` (width x height) into `place` of the window's framebuffer (windowHeight
    // high): pixel for pixel when the place has its size, filtered to fit otherwise.
    void draw(GLuint texture, int width, int height, const Rect& place, int windowHeight) const;
    void release();

private:
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
};

}  // namespace live
