#pragma once
// What both benchmarks start from: the host's headless context, and the one input frame every row
// processes.
#include <memory>
#include <string>

#include "BenchOptions.h"
#include "gl/GLContext.h"
#include "media/Image.h"

namespace bench {

// The host clock advances this much per frame (a 60 Hz output).
constexpr double kHostFrameStep = 1.0 / 60.0;

// The start of every benchmark: options parsed over `defaults`, the context created and current,
// GL loaded and the renderer line printed. On failure (or --help) context is null, the reason is
// on standard error and exitCode is what main returns.
struct Start {
    std::unique_ptr<host::GLContext> context;
    Options options;
    int exitCode = 0;
};
Start startBenchmark(const char* name, int argc, char** argv, const Options& defaults);

// A frame of the built-in clip (a figure with alpha on transparency), premultiplied.
host::Image inputFrame(const Size& size);

}  // namespace bench
