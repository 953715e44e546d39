// A small host for the slow-stream tests, run as its own process so that its standard error can be
// a pipe nobody reads: loads the plugin, renders a few frames of one instance, frees it, unloads
// the library and exits, and tells on standard output how long the free and the unload took. The
// test around it times the exit.
//
//   zd_slow_streams_probe PLUGIN FRAMES [--fill-stderr]
//
// --fill-stderr fills standard error until it takes nothing more before the first frame, as a
// paused terminal or an unread pipe is after a while. Plugin messages go to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl/GLContext.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLibrary.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void say(const char* format, double value = 0.0)
{
    std::printf(format, value);
    std::fflush(stdout);
}

// Writes without waiting until the stream takes nothing more, then leaves it blocking as it was.
void fillStandardError()
{
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
    char block[4096];
    std::memset(block, '#', sizeof block);
    while (write(STDERR_FILENO, block, sizeof block) > 0) {
    }
    fcntl(STDERR_FILENO, F_SETFL, flags);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::puts("usage: zd_slow_streams_probe PLUGIN FRAMES [--fill-stderr]");
        return 2;
    }
    const int frames = std::atoi(argv[2]);
    const bool fill = argc > 3 && std::strcmp(argv[3], "--fill-stderr") == 0;
    host::PluginLibrary::setLogHandler([](const std::string& message) { std::printf("[plugin] %s\n", message.c_str()); });

    std::string error;
    auto context = host::GLContext::create(&error);
    auto library = context ? host::PluginLibrary::load(argv[1], &error) : nullptr;
    auto instance = library ? host::PluginInstance::create(*library, 32, 18, &error) : nullptr;
    if (!instance) {
        std::printf("cannot start: %s\n", error.c_str());
        return 1;
    }
    if (fill)
        fillStandardError();
    host::Image input(32, 18);
    host::Image output;
    for (int f = 0; f < frames; ++f) {
        instance->setTime(1.0 + f / 60.0);
        if (!instance->processFrame(input, &output)) {
            std::puts("a frame failed");
            return 1;
        }
    }
    say("rendered\n");

    auto start = std::chrono::steady_clock::now();
    instance->release();
    say("freed in %.3f s\n", secondsSince(start));
    start = std::chrono::steady_clock::now();
    library->unload();
    say("unloaded in %.3f s\n", secondsSince(start));
    say("exiting\n");
    return 0;
}
