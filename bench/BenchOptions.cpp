/*
 * Turns the command line into Options, starting from the caller's defaults, and chooses warm-up
 * and timed counts for each output size. Sizes are given as "WxH" items separated by commas, each
 * side a whole number from 1 to 100000. The first option that is bad or unknown stops parsing with
 * a message followed by the usage text.
 */
#include "BenchOptions.h"

#include <cstdlib>
#include <sstream>

namespace bench {
namespace {

// 3840x2160 (8,294,400 pixels) is above this and gets 2 + 8 frames; 1920x1080 (2,073,600) gets 5 +
// 30.
constexpr long long kLargeOutputPixels = 4000000;
constexpr FrameCounts kDefaultCounts{5, 30};
constexpr FrameCounts kLargeOutputCounts{2, 8};

const char* const kUsage =
    "options:\n"
    "  --sizes WxH[,WxH...]  output sizes (bench_frame: 1280x720,1920x1080,3840x2160; bench_fields\n"
    "                        and bench_temporal: 1920x1080)\n"
    "  --frames N            timed frames per row (default 30; 8 above 4 million pixels)\n"
    "  --warmup N            untimed frames first (default 5; 2 above 4 million pixels)\n"
    "  --arrival-only        bench_frame: only ZedoDovo's arrival rows (instantiate, first frames)\n"
    "  [plugin]              one plugin module (bench_frame; default: ZedoDovo and the EchoTrail\n"
    "                        example built alongside)\n";

// strtol skips leading whitespace, so " 5" passes. Empty text, trailing characters, zero,
// negatives and values above 100000 fail, and `out` is left alone.
bool parsePositive(const std::string& text, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0 || value > 100000)
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool parseSizeList(const std::string& text, std::vector<Size>* out)
{
    // A bad item returns false with the sizes before it still in `out`.
    out->clear();
    std::istringstream list(text);
    std::string item;
    // A trailing comma yields no extra item and is accepted. An empty item anywhere else fails in
    // parseSize.
    while (std::getline(list, item, ',')) {
        Size size;
        if (!parseSize(item, &size))
            return false;
        out->push_back(size);
    }
    return !out->empty();
}

}  // namespace

bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }

std::string sizeLabel(const Size& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

bool parseSize(const std::string& text, Size* out)
{
    // Splits at the first 'x', so "1920x1080x2" fails on a height of "1080x2". The width may
    // already be written when the height fails.
    const size_t x = text.find('x');
    return x != std::string::npos && parsePositive(text.substr(0, x), &out->width) &&
           parsePositive(text.substr(x + 1), &out->height);
}

bool parseOptions(int argc, char** argv, const Options& defaults, Options* out, std::string* error)
{
    *out = defaults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each value option consumes the next argument. A value option given last fails because
        // there is no argument left.
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--help" || arg == "-h")
            out->help = true;
        else if (arg == "--sizes")
            ok = hasValue && parseSizeList(argv[++i], &out->sizes);
        else if (arg == "--frames")
            ok = hasValue && parsePositive(argv[++i], &out->frames);
        else if (arg == "--warmup")
            ok = hasValue && parsePositive(argv[++i], &out->warmup);
        else if (arg == "--arrival-only")
            out->arrivalOnly = true;
        else if (arg.rfind("--", 0) != 0)
            out->pluginPath = arg;
        else
            ok = false;
        if (!ok) {
            *error = "bad option near '" + arg + "'\n" + kUsage;
            return false;
        }
    }
    if (out->help)
        *error = kUsage;
    // --help returns false even when every option parsed, and only out->help tells it apart from
    // an error.
    return !out->help;
}

FrameCounts frameCountsFor(const Options& options, const Size& size)
{
    // Computed in long long so that sizes up to 100000x100000 do not overflow int.
    const bool large = static_cast<long long>(size.width) * size.height > kLargeOutputPixels;
    FrameCounts counts = large ? kLargeOutputCounts : kDefaultCounts;
    // Each explicit count overrides on its own: --frames 12 at 3840x2160 gives 2 warm-up and 12
    // timed frames.
    if (options.frames > 0)
        counts.timed = options.frames;
    if (options.warmup > 0)
        counts.warmup = options.warmup;
    return counts;
}

}  // namespace bench
