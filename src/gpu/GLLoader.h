#pragma once
// Loads the GL entry points with GLEW once a context is current and checks for OpenGL 4.1.
#include "gpu/GL.h"

namespace ffglex {

inline bool loadOpenGL41()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Under EGL GLEW loads every core entry point and then fails its GLX step (4); GLX and WGL
    // give GLEW_OK. Either way the context's real version decides.
    constexpr GLenum kNoGlxDisplay = 4;
    const bool loaded = result == GLEW_OK || result == kNoGlxDisplay;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!loaded)
        return false;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 4 || (major == 4 && minor >= 1);
}

}  // namespace ffglex
