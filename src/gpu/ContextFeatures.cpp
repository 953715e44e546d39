/*
 * Answers from the current context itself whether a fragment may read the texel it writes: GL 4.5
 * or later, or either texture-barrier extension, unless tests have denied it.
 */
#include "gpu/ContextFeatures.h"

#include <atomic>
#include <cstring>

#include "gpu/GL.h"

namespace ffglex {
namespace {

// From the context itself: GLEW's flags over-report with glewExperimental.
bool currentContextHasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        // Extensions are listed by index here because core contexts do not give one combined
        // extension string.
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

bool currentContextIsAtLeast45()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 4 || (major == 4 && minor >= 5);
}

std::atomic<bool> denied{false};

}  // namespace

void denyReadingTheTexelWrittenForTests(bool deny) { denied = deny; }

bool fragmentsMayReadTheTexelTheyWrite()
{
    // The test override is checked first, before any GL query is made.
    return !denied && (currentContextIsAtLeast45() || currentContextHasExtension("GL_ARB_texture_barrier") ||
                       currentContextHasExtension("GL_NV_texture_barrier"));
}

}  // namespace ffglex
