#include "GLContext.h"

#include <GL/glew.h>

namespace host {

bool GLContext::loadGL(std::string* error)
{
    static int state = 0;  // 0 untried, 1 ok, -1 failed
    if (state == 0) {
        glewExperimental = GL_TRUE;
        const GLenum r = glewInit();
        // Under EGL GLEW loads every core entry point and then fails its GLX step (4); WGL gives
        // GLEW_OK. Either way the real version decides.
        state = (r == GLEW_OK || r == 4) ? 1 : -1;
        while (glGetError() != GL_NO_ERROR) {
        }
        GLint major = 0, minor = 0;
        if (state == 1) {
            glGetIntegerv(GL_MAJOR_VERSION, &major);
            glGetIntegerv(GL_MINOR_VERSION, &minor);
            if (major * 10 + minor < 41)
                state = -1;
        }
    }
    if (state < 0 && error)
        *error = "GLEW could not load OpenGL 4.1 entry points";
    return state > 0;
}

}  // namespace host
