// ffgl-render sheet: the built-in clip through a plugin under several settings, one labelled image.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Commands.h"
#include "cli/ContactSheet.h"
#include "media/FrameSink.h"
#include "media/StillImage.h"
#include "os/FileSystem.h"
#include "Options.h"
#include "plugin/PluginLibrary.h"

namespace cli {
namespace {

// Process exit codes: 1 for a failure while working, 2 for bad command-line usage.
constexpr int kFailed = 1, kUsageError = 2;

// Everything the sheet command reads from its arguments, with the defaults it starts from.
struct SheetOptions {
    std::string plugin;
    std::string output = "out/contact_sheet.png";
    host::SheetSettings sheet;
    std::vector<std::string> cells;  // "Label|Name=value,..."; empty: the built-in set
    bool quiet = false;
};

// Accepts only whole numbers up to 1000 that parsePositive accepts: "3" passes, while "2.5" and
// "1001" are rejected.
bool parseCount(const std::string& text, int* value)
{
    double n = 0;
    if (!parsePositive(text, &n) || n != std::floor(n) || n > 1000)
        return false;
    *value = static_cast<int>(n);
    return true;
}

const OptionTable<SheetOptions>& sheetOptions()
{
    // Built once. The first list holds switches with no value; the second holds options whose
    // lambdas receive the value text and return whether it was acceptable.
    static const OptionTable<SheetOptions> table{
        {{"--quiet", [](SheetOptions& o) { o.quiet = true; }}},
        {
            {"--output", [](const std::string& v, SheetOptions& o) { o.output = v; return !v.empty(); }},
            {"--size", [](const std::string& v, SheetOptions& o) {
                 return parseSize(v, &o.sheet.cellWidth, &o.sheet.cellHeight);
             }},
            {"--time", [](const std::string& v, SheetOptions& o) {
                 // strtod must consume the whole text: "1.5" passes, "1.5s" leaves `end` on 's'
                 // and fails. An empty text is rejected separately because strtod would leave
                 // `end` on its terminating null.
                 char* end = nullptr;
                 o.sheet.time = std::strtod(v.c_str(), &end);
                 // isfinite rejects "inf" and "nan"; the range is 0 to 600 seconds inclusive.
                 return !v.empty() && *end == '\0' && std::isfinite(o.sheet.time) && o.sheet.time >= 0 &&
                        o.sheet.time <= 600;
             }},
            {"--fps", [](const std::string& v, SheetOptions& o) {
                 return parsePositive(v, &o.sheet.fps) && o.sheet.fps <= 1000;
             }},
            {"--bpm", [](const std::string& v, SheetOptions& o) {
                 // Parsed as double and narrowed to float only once it is known to lie within
                 // range.
                 double bpm = 0;
                 if (!parsePositive(v, &bpm) || bpm > 1000)
                     return false;
                 o.sheet.bpm = static_cast<float>(bpm);
                 return true;
             }},
            {"--columns", [](const std::string& v, SheetOptions& o) { return parseCount(v, &o.sheet.columns); }},
            {"--cell", [](const std::string& v, SheetOptions& o) { o.cells.push_back(v); return true; }},
        }};
    return table;
}

// Prints the message to stderr with the program's prefix and hands back the exit code, so callers
// can write `return fail(...)`.
int fail(const std::string& message, int code = kFailed)
{
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    return code;
}

bool parseCells(const std::vector<std::string>& cellTexts, std::vector<host::SheetCell>* cells, std::string* error)
{
    // No --cell given means the built-in set; otherwise only the cells given are used, in order.
    if (cellTexts.empty()) {
        *cells = host::builtInCells();
        return true;
    }
    for (const std::string& text : cellTexts) {
        host::SheetCell cell;
        // Stops at the first cell that does not parse, with parseCell's message in *error.
        if (!host::parseCell(text, &cell, error))
            return false;
        cells->push_back(cell);
    }
    return true;
}

bool isSheetFormat(const std::string& path)
{
    const std::string ext = host::extensionLower(path);
    // Only these two extensions are accepted, matching what writeSheet can produce.
    return ext == "png" || ext == "pam";
}

// One still: PNG through ffmpeg, or PAM with nothing but the C library. The sheet is opaque, so
// its premultiplied and straight forms are the same.
bool writeSheet(const std::string& path, const host::Image& sheet, std::string* error)
{
    return host::writeStillImage(path, sheet, /*opaque*/ true, error);
}

bool renderSheet(host::PluginLibrary& plugin, const std::vector<host::SheetCell>& cells, const SheetOptions& o,
                 host::Image* sheet, std::string* error)
{
    // Every cell is rendered for this many frames; the count only appears in the header line here.
    const int frames = host::warmUpFrames(o.sheet);
    const char* plural = cells.size() == 1 ? "" : "s";
    std::fprintf(stderr, "contact sheet of %s: %zu cell%s at %dx%d, %d frames each\n", plugin.info().name.c_str(),
                 cells.size(), plural, o.sheet.cellWidth, o.sheet.cellHeight, frames);
    const auto start = std::chrono::steady_clock::now();
    // Seconds since `start`, measured on the monotonic clock.
    const auto elapsed = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The callback's index is zero-based, so the progress line shows index + 1, e.g. "cell 1/6".
    // --quiet suppresses these lines but not the header or the summary.
    const bool ok = host::renderContactSheet(plugin, cells, o.sheet, [&](int index, int count, const host::SheetCell& cell) {
        if (!o.quiet)
            std::fprintf(stderr, "cell %d/%d  %s  (%.1f s)\n", index + 1, count, cell.label.c_str(), elapsed());
    }, sheet, error);
    if (ok)
        std::fprintf(stderr, "rendered %zu cell%s in %.1f s\n", cells.size(), plural, elapsed());
    return ok;
}

}  // namespace

// The order keeps cheap checks first: arguments, output format and cell texts are validated before
// the plugin is loaded or a GL context opened.
int runSheet(const std::vector<std::string>& args)
{
    SheetOptions o;
    std::string error;
    if (!parseArguments(args, sheetOptions(), "sheet", &o, &error))
        return fail(error + "\n" + kUsage + host::describeOutputFormats(), kUsageError);
    if (!isSheetFormat(o.output))
        return fail("a contact sheet is written as .png or .pam, not '" + o.output + "'", kUsageError);
    std::vector<host::SheetCell> cells;
    if (!parseCells(o.cells, &cells, &error))
        return fail(error, kUsageError);

    auto plugin = host::PluginLibrary::load(o.plugin, &error);
    if (!plugin)
        return fail(error);
    std::vector<std::vector<host::ParamSetting>> checked;
    // Cells are checked against the plugin's own parameters, so an unknown name counts as a usage
    // error (exit 2) even though the plugin loaded.
    if (!host::resolveCells(cells, plugin->params(), &checked, &error))
        return fail(error, kUsageError);
    auto context = openContext(&error);
    if (!context)
        return fail(error);
    host::Image sheet;
    const bool rendered = renderSheet(*plugin, cells, o, &sheet, &error);
    // The GL context is destroyed before the plugin library is unloaded, and both are gone before
    // the sheet is written, which needs no GL.
    context.reset();
    plugin->unload();
    if (!rendered)
        return fail(error);
    if (!writeSheet(o.output, sheet, &error))
        return fail(error);
    // The success line goes to stdout; all progress and errors go to stderr.
    std::printf("wrote %s (%dx%d)\n", o.output.c_str(), sheet.width, sheet.height);
    return 0;
}

}  // namespace cli
