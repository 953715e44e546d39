#pragma once
// Command-line options shared by the benchmarks.
#include <string>
#include <vector>

#include "BenchTiming.h"

namespace bench {

struct Size {
    int width = 0, height = 0;
};
bool operator==(const Size& a, const Size& b);
std::string sizeLabel(const Size& size);  // "1920x1080"
bool parseSize(const std::string& text, Size* out);

struct Options {
    std::vector<Size> sizes;
    int frames = 0;  // timed frames; 0: the default of each size
    int warmup = 0;  // warm-up frames; 0: the default of each size
    std::string pluginPath;  // bench_frame only; empty: the libraries built alongside
    bool arrivalOnly = false;  // bench_frame --arrival-only: the arrival rows alone
    bool help = false;       // --help: parsing "fails" with the usage text as the message
};

// --sizes WxH[,WxH...] --frames N --warmup N --arrival-only [plugin path]. `defaults` supplies what is not given.
// False with a message (or the usage text for --help).
bool parseOptions(int argc, char** argv, const Options& defaults, Options* out, std::string* error);

// Explicit counts win; otherwise 30 timed after 5 warm-up, fewer for outputs above 4 million
// pixels so that a full run stays short on a software renderer.
FrameCounts frameCountsFor(const Options& options, const Size& size);

}  // namespace bench
