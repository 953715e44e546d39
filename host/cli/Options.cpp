/*
 * Parses the render command's arguments and supplies the number and size parsers that every
 * command's option table shares. Each value option is a handler in a name-keyed map that writes
 * into RenderOptions and returns whether its value was valid; flags only set a bool.
 * parseRenderOptions hands both maps to parseArguments and copies the result out only on success.
 * kUsage is the help text printed on usage errors.
 */
#include "Options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace cli {

// Accepts only text that strtod consumes entirely and that is finite and above zero. "2.5" passes;
// "2.5s", "0", "-1", "inf" and "nan" fail. value is left untouched on failure.
bool parsePositive(const std::string& text, double* value)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The empty test is needed because strtod on "" leaves end at the start, which already points
    // at '\0' and would pass the end check.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0)
        return false;
    *value = v;
    return true;
}

bool parseSize(const std::string& text, int* width, int* height)
{
    int w = 0, h = 0;
    char tail = 0;
    // The trailing %c catches anything after the height. "64x48" converts two fields and passes;
    // "64x48px" converts three and fails. Each side must be 1 to 16384.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    *width = w;
    *height = h;
    return true;
}

namespace {

using ValueHandler = std::function<bool(const std::string& value, RenderOptions& o)>;

// Function-local static: built on first use and shared by every later parse.
const std::map<std::string, ValueHandler>& valueOptions()
{
    static const std::map<std::string, ValueHandler> table = {
        {"--input", [](const std::string& v, RenderOptions& o) { o.input = v; return !v.empty(); }},
        {"--output", [](const std::string& v, RenderOptions& o) { o.outputs.push_back(v); return !v.empty(); }},
        {"--size", [](const std::string& v, RenderOptions& o) { return parseSize(v, &o.width, &o.height); }},
        {"--fps", [](const std::string& v, RenderOptions& o) { return parsePositive(v, &o.fps) && o.fps <= 1000; }},
        {"--duration", [](const std::string& v, RenderOptions& o) { return parsePositive(v, &o.duration); }},
        {"--frames", [](const std::string& v, RenderOptions& o) {
             double n = 0;
             // The count must be a whole number from 1 to 1e7. It is checked as a double, so "2.5"
             // and "1e8" are refused before the cast to int, while "1e3" is accepted as 1000.
             if (!parsePositive(v, &n) || n != std::floor(n) || n > 1e7)
                 return false;
             o.frames = static_cast<int>(n);
             return true;
         }},
        {"--bpm", [](const std::string& v, RenderOptions& o) {
             double bpm = 0;
             // Render accepts any tempo above 0 up to 1000 bpm.
             if (!parsePositive(v, &bpm) || bpm > 1000)
                 return false;
             o.bpm = static_cast<float>(bpm);
             return true;
         }},
        {"--start", [](const std::string& v, RenderOptions& o) {
             char* end = nullptr;
             // The value is stored before it is checked. A bad value still stops parsing, and
             // parseRenderOptions copies nothing out then. Unlike parsePositive, zero is allowed.
             o.start = std::strtod(v.c_str(), &end);
             return !v.empty() && *end == '\0' && std::isfinite(o.start) && o.start >= 0;
         }},
        {"--background", [](const std::string& v, RenderOptions& o) { return host::parseBackground(v, &o.background); }},
        {"--set", [](const std::string& v, RenderOptions& o) { o.settings.push_back(v); return true; }},
    };
    return table;
}

const std::map<std::string, std::function<void(RenderOptions&)>>& flagOptions()
{
    static const std::map<std::string, std::function<void(RenderOptions&)>> table = {
        {"--pad", [](RenderOptions& o) { o.pad = true; }},
        {"--rough", [](RenderOptions& o) { o.rough = true; }},
        {"--quiet", [](RenderOptions& o) { o.quiet = true; }},
    };
    return table;
}

}  // namespace

bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions* options, std::string* error)
{
    // Built once from copies of both maps.
    static const OptionTable<RenderOptions> table{flagOptions(), valueOptions()};
    // Parsing fills a local copy that starts from the defaults, so *options changes only when
    // every argument was valid.
    RenderOptions o;
    if (!parseArguments(args, table, "render", &o, error))
        return false;
    *options = o;
    return true;
}

// Ends with the "output formats:" heading. runRender appends the list of formats after it.
const char* const kUsage = R"(usage:
  ffgl-render info <plugin>
  ffgl-render render <plugin> [options]
  ffgl-render sheet <plugin> [options]
  ffgl-render live <plugin> [--input FILE | --camera DEVICE] [--size WxH] [--script FILE]
                            [--fps N] [--bpm N]      (Linux builds)

render options:
  --input PATH        image or video to process (ffmpeg decodes it; .pam is read directly);
                      without it a built-in clip is used: a walking figure with alpha
  --output PATH       output file, repeatable; the extension picks the format (below);
                      default out/<plugin>.mov
  --size WxH          render size (default: the input's size, or 1280x720)
  --fps N             frame rate (default: the input's, or 30)
  --duration S        seconds to render (default: the whole video; 4 for the clip and stills)
  --frames N          number of frames (overrides --duration)
  --start S           host time of the first frame (default 0)
  --bpm N             tempo for the bar phase, 4/4 (default 120)
  --set Name=value    set a parameter before the first frame, repeatable; value is a number
                      in the parameter's range, or an option label ("Material=Gas Fire")
  --pad               hand the plugin input textures with power-of-two padded storage
  --rough             behave as a careless host: code 34 before code 0, garbage in the upper
                      32 bits of integer arguments, no parameter values pushed after
                      instantiation, its own program and a texture left bound around each call
  --background B      checker | black | white: what formats without alpha show (default checker)
  --quiet             no progress line

sheet options (a contact sheet: the built-in clip under several settings, one labelled PNG):
  --output PATH       the sheet: .png (ffmpeg) or .pam (default out/contact_sheet.png)
  --size WxH          size of each cell (default 320x180)
  --time S            host time of the frame each cell shows; each cell renders from 0 up to
                      it so motion and physics warm up (default 1.5)
  --fps N             frame rate of those runs (default 15)
  --columns N         cells per row (default 4)
  --cell CELL         "Label|Name=value,Name=value": one cell, repeatable, settings on top of
                      the defaults; without --cell a built-in set of settings is shown
  --bpm N, --quiet    as for render

live options (a window with the output over a checkerboard and a control panel):
  --input FILE        a video or image ffmpeg reads, looping (default: the built-in clip)
  --camera DEVICE     a V4L2 camera through ffmpeg, e.g. /dev/video0
  --size WxH          the plugin's output size (default 640x360); the window adds the panel
  --script FILE       run commands instead of a person: set NAME VALUE, frames N,
                      output FILE.png, window FILE.png, size WxH, key NAME, quit
  --fps N             the frame interval of steps and scripts (default 30)
  --bpm N             the tempo to start with (default 120)
  keys: space play/pause, right step, S save PNG, R reset parameters, F full screen,
        Q or Escape quit

output formats:
)";

}  // namespace cli
