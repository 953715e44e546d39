// ffgl-render live: the plugin in a window with its controls (see live/LiveSession.h).
#include <cstdio>

#include "Commands.h"
#include "Options.h"
#include "live/LiveSession.h"

namespace cli {
namespace {

// Built once on first call. The live command has no flags, only value options. --input, --camera
// and --script refuse an empty value, and --fps must be above 0 and at most 1000.
const OptionTable<live::LiveOptions>& liveOptions()
{
    static const OptionTable<live::LiveOptions> table{
        {},
        {
            {"--input", [](const std::string& v, live::LiveOptions& o) { o.input = v; return !v.empty(); }},
            {"--camera", [](const std::string& v, live::LiveOptions& o) { o.camera = v; return !v.empty(); }},
            {"--size", [](const std::string& v, live::LiveOptions& o) { return parseSize(v, &o.width, &o.height); }},
            {"--script", [](const std::string& v, live::LiveOptions& o) { o.script = v; return !v.empty(); }},
            {"--fps", [](const std::string& v, live::LiveOptions& o) { return parsePositive(v, &o.fps) && o.fps <= 1000; }},
            {"--bpm", [](const std::string& v, live::LiveOptions& o) {
                 double bpm = 0;
                 // Live accepts a tempo of 20 to 400 bpm, narrower than render's limit of 1000.
                 if (!parsePositive(v, &bpm) || bpm < 20 || bpm > 400)
                     return false;
                 // Range-checked as a double before narrowing to the float LiveOptions holds.
                 o.bpm = static_cast<float>(bpm);
                 return true;
             }},
        }};
    return table;
}

}  // namespace

int runLive(const std::vector<std::string>& args)
{
    live::LiveOptions options;
    std::string error;
    // A parse error prints its message followed by the full usage text.
    if (!parseArguments(args, liveOptions(), "live", &options, &error)) {
        std::fprintf(stderr, "ffgl-render: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // Each option is valid alone, so the exclusion is checked after parsing. Giving both is a
    // usage error (2).
    if (!options.input.empty() && !options.camera.empty()) {
        std::fprintf(stderr, "ffgl-render: live takes --input or --camera, not both\n");
        return 2;
    }
    return live::runLive(options);
}

}  // namespace cli
