#include "BenchSetup.h"

#include <GL/glew.h>

#include <cstdio>

#include "GeneratedClip.h"

namespace bench {
namespace {

// Mid-stride: the figure is well inside the frame.
constexpr double kClipMoment = 1.0;

const char* glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "?";
}

}  // namespace

std::unique_ptr<host::GLContext> openContext(std::string* error)
{
    std::unique_ptr<host::GLContext> context = host::GLContext::create(error);
    if (!context || !host::GLContext::loadGL(error))
        return nullptr;
    std::printf("renderer: %s (%s)\n", glText(GL_RENDERER), glText(GL_VERSION));
    return context;
}

host::Image inputFrame(const Size& size) { return host::GeneratedClip::render(size.width, size.height, kClipMoment); }

}  // namespace bench
