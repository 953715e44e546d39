/*
 * Starts every benchmark in a fixed order: parse the options, create the headless context, load
 * GL, then print the renderer and version. It also supplies the generated input frame that the
 * rows process.
 */
#include "BenchSetup.h"

#include <GL/glew.h>

#include <cstdio>

#include "media/GeneratedClip.h"

namespace bench {
namespace {

// Mid-stride: the figure is well inside the frame.
constexpr double kClipMoment = 1.0;

const char* glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // glGetString returns null on error, so "?" is printed instead.
    return text ? reinterpret_cast<const char*>(text) : "?";
}

}  // namespace

Start startBenchmark(const char* name, int argc, char** argv, const Options& defaults)
{
    Start start;
    std::string error;
    if (!parseOptions(argc, argv, defaults, &start.options, &error)) {
        std::fprintf(stderr, "usage: %s [options]\n%s", name, error.c_str());
        // --help exits with 0; a bad option exits with 2.
        start.exitCode = start.options.help ? 0 : 2;
        return start;
    }
    start.context = host::GLContext::create(&error);
    if (!start.context || !host::GLContext::loadGL(&error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        // Cleared so that a failure in loadGL also leaves the caller a null context.
        start.context.reset();
        start.exitCode = 1;
        return start;
    }
    std::printf("renderer: %s (%s)\n", glText(GL_RENDERER), glText(GL_VERSION));
    return start;
}

host::Image inputFrame(const Size& size) { return host::GeneratedClip::render(size.width, size.height, kClipMoment); }

}  // namespace bench
