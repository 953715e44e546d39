// The output formats by file extension, and the sink each one opens.
#include <cctype>
#include <cstdlib>
#include <vector>

#include "media/FfmpegSink.h"
#include "os/FileSystem.h"
#include "media/FrameSink.h"
#include "media/RawFrameSinks.h"

namespace host {
namespace {

// FfmpegFile sends frames to ffmpeg for a single output file, FfmpegImages sends them to ffmpeg
// for numbered images, and Pam and Raw are written directly.
enum class SinkKind { FfmpegFile, FfmpegImages, Pam, Raw };

struct OutputFormat {
    const char* extension;
    SinkKind kind;
    bool keepsAlpha;
    const char* label;
    // Arguments that openSink puts before the output path.
    std::vector<std::string> codecArgs;
};

// yuv420 formats need even sizes: pad by one transparent row or column when needed.
const std::string kEvenSize = "pad=ceil(iw/2)*2:ceil(ih/2)*2:color=black@0";

const std::vector<OutputFormat>& formats()
{
    // Built once on first use; its order sets the order of the lines in describeOutputFormats.
    static const std::vector<OutputFormat> table = {
        {"mov", SinkKind::FfmpegFile, true, "ProRes 4444, alpha",
         {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"}},
        {"webm", SinkKind::FfmpegFile, true, "VP9, alpha",
         {"-vf", kEvenSize, "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-b:v", "0", "-crf", "30",
          "-row-mt", "1", "-deadline", "good", "-cpu-used", "4"}},
        {"mkv", SinkKind::FfmpegFile, true, "FFV1 lossless, alpha", {"-c:v", "ffv1", "-pix_fmt", "bgra"}},
        {"mp4", SinkKind::FfmpegFile, false, "H.264, no alpha",
         {"-vf", kEvenSize, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-preset", "veryfast",
          "-movflags", "+faststart"}},
        {"png", SinkKind::FfmpegImages, true, "PNG sequence, alpha",
         {"-f", "image2", "-start_number", "0", "-c:v", "png", "-pix_fmt", "rgba"}},
        {"pam", SinkKind::Pam, true, "PAM sequence, alpha, no ffmpeg needed", {}},
        {"rgba", SinkKind::Raw, true, "raw RGBA frames in one file, no ffmpeg needed", {}},
    };
    return table;
}

const OutputFormat* formatOf(const std::string& path)
{
    const std::string ext = extensionLower(path);
    for (const OutputFormat& f : formats())
        if (ext == f.extension)
            return &f;
    return nullptr;
}

// Position and length of the first "%d" / "%04d" field, or npos.
size_t numberField(const std::string& pattern, size_t* length)
{
    // Checks every '%', skipping any not followed by digits and then 'd'; in "a%b/f_%04d.png", the
    // first '%' is skipped and "%04d" is found.
    for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at + 1)) {
        size_t end = at + 1;
        while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])))
            ++end;
        // The length counts from '%' through 'd': 2 for "%d" and 4 for "%04d".
        if (end < pattern.size() && pattern[end] == 'd') {
            *length = end + 1 - at;
            return at;
        }
    }
    return std::string::npos;
}

std::string withNumberField(const std::string& path)
{
    size_t length = 0;
    if (numberField(path, &length) != std::string::npos)
        return path;
    const std::string ext = extensionLower(path);
    // "out/f.png" becomes "out/f_%04d.png"; slicing the path keeps the extension's original case.
    return path.substr(0, path.size() - ext.size() - 1) + "_%04d." + path.substr(path.size() - ext.size());
}

std::string describeFile(const std::string& path, const OutputFormat& f) { return path + " (" + f.label + ")"; }

}  // namespace

std::string numberedPath(const std::string& pattern, int index)
{
    const std::string full = withNumberField(pattern);
    size_t length = 0;
    const size_t at = numberField(full, &length);
    // The width is the digits between '%' and 'd': "%04d" gives atoi("04") = 4, and "%d" gives 0,
    // so no padding.
    const int width = length > 2 ? std::atoi(full.substr(at + 1, length - 2).c_str()) : 0;
    std::string digits = std::to_string(index);
    // Example: index 7 with width 4 gives "0007"; longer numbers are never shortened.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, width - digits.size(), '0');
    return full.substr(0, at) + digits + full.substr(at + length);
}

bool isKnownOutput(const std::string& path) { return formatOf(path) != nullptr; }

std::string describeOutputFormats()
{
    std::string text;
    // Lines the labels up in one column: ".mov" is followed by three spaces and ".webm" by two.
    for (const OutputFormat& f : formats())
        text += std::string("  .") + f.extension + std::string(6 - std::string(f.extension).size(), ' ') + f.label + "\n";
    return text;
}

std::unique_ptr<FrameSink> openSink(const std::string& path, const SinkSettings& settings, std::string* error)
{
    const OutputFormat* f = formatOf(path);
    if (!f) {
        if (error) *error = "unknown output format '" + path + "'; known extensions:\n" + describeOutputFormats();
        return nullptr;
    }
    // The folder is created before any writer opens its file, whatever the format.
    if (!makeParentDirectories(path)) {
        if (error) *error = "cannot create the folder of " + path;
        return nullptr;
    }
    std::vector<std::string> args = f->codecArgs;
    std::string description = describeFile(path, *f);
    // Only formats without alpha composite over the background, so only their descriptions name
    // it.
    if (!f->keepsAlpha)
        description += ", over " + std::string(backgroundName(settings.background));
    switch (f->kind) {
    case SinkKind::FfmpegFile:
        // The output path comes after all the codec arguments.
        args.push_back(pathArgument(path));
        return FfmpegSink::open(settings, f->keepsAlpha, args, description, error);
    case SinkKind::FfmpegImages:
        // ffmpeg receives the numbered pattern itself, while the description shows the first file
        // name.
        args.push_back(pathArgument(withNumberField(path)));
        return FfmpegSink::open(settings, true, args, describeFile(numberedPath(path, 0) + " ...", *f), error);
    // Nothing is opened here; a file that cannot be written shows up on the first write.
    case SinkKind::Pam: return std::make_unique<PamSequenceSink>(withNumberField(path));
    case SinkKind::Raw: return RawRgbaSink::open(path, settings, error);
    }
    return nullptr;
}

}  // namespace host
