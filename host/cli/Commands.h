#pragma once
// The subcommands of ffgl-render; each returns the process exit code.
#include <memory>
#include <string>
#include <vector>

#include "gl/GLContext.h"

namespace cli {

int runInfo(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runSheet(const std::vector<std::string>& args);
#ifdef ZD_HAVE_LIVE
int runLive(const std::vector<std::string>& args);
#endif

// A current headless context with GL loaded, or nullptr with a message.
std::unique_ptr<host::GLContext> openContext(std::string* error);

}  // namespace cli
