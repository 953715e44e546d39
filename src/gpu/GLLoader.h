#pragma once
// GL entry points and the context's version. GLEW loads the entry points once per process; whether
// a context is recent enough is a question about that context alone.
#include "gpu/GL.h"

namespace ffglex {

// Loads every entry point GLEW knows of, with a context current.
inline bool loadEntryPoints()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Under EGL GLEW loads every core entry point and then fails its GLX step (4); GLX and WGL
    // give GLEW_OK.
    constexpr GLenum kNoGlxDisplay = 4;
    while (glGetError() != GL_NO_ERROR) {
    }
    return result == GLEW_OK || result == kNoGlxDisplay;
}

// The current context's real version (GLEW's version flags over-report with glewExperimental).
inline bool currentContextIsAtLeast41()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    while (glGetError() != GL_NO_ERROR) {
    }
    return major > 4 || (major == 4 && minor >= 1);
}

inline bool loadOpenGL41() { return loadEntryPoints() && currentContextIsAtLeast41(); }

}  // namespace ffglex
