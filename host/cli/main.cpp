// ffgl-render: a headless FFGL host on the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "os/Environment.h"
#include "media/FrameSink.h"
#include "Options.h"

namespace cli {

std::unique_ptr<host::GLContext> openContext(std::string* error)
{
    auto context = host::GLContext::create(error);
    if (context && !host::GLContext::loadGL(error))
        return nullptr;
    return context;
}

}  // namespace cli

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
    if (command == "info")
        return cli::runInfo(rest);
    // Offline rendering: a plugin that can follow the host time (FX_DEMO_CLOCK) animates with
    // the frames we render, not with how long a software renderer takes to draw them.
    if (command == "render" || command == "sheet")
        host::setEnvironmentDefault("FX_DEMO_CLOCK", "1");
    if (command == "render")
        return cli::runRender(rest);
    if (command == "sheet")
        return cli::runSheet(rest);
#ifdef ZD_HAVE_LIVE
    if (command == "live")
        return cli::runLive(rest);
#endif
    const bool asked = command == "help" || command == "--help" || command == "-h";
    std::fprintf(asked ? stdout : stderr, "%s%s", cli::kUsage, host::describeOutputFormats().c_str());
    return asked ? 0 : 2;
}
