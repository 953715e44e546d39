#pragma once
// What both benchmarks start from: the host's headless context, and the one input frame every row
// processes.
#include <memory>
#include <string>

#include "BenchOptions.h"
#include "GLContext.h"
#include "Image.h"

namespace bench {

// The host clock advances this much per frame (a 60 Hz output).
constexpr double kHostFrameStep = 1.0 / 60.0;

// Creates the context, loads GL and prints the renderer line; nullptr with a message on failure.
std::unique_ptr<host::GLContext> openContext(std::string* error);

// A frame of the built-in clip (a figure with alpha on transparency), premultiplied.
host::Image inputFrame(const Size& size);

}  // namespace bench
