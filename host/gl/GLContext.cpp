/*
 * Loads the host's OpenGL 4.1 entry points once per process; the static keeps the first result,
 * success or failure, for every later call.
 */
#include "gl/GLContext.h"

#include "gpu/GLLoader.h"

namespace host {

bool GLContext::loadGL(std::string* error)
{
    static const bool loaded = ffglex::loadOpenGL41();
    if (!loaded && error)
        *error = "GLEW could not load OpenGL 4.1 entry points";
    return loaded;
}

}  // namespace host
