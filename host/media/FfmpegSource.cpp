/*
 * Probes a file with ffprobe, then decodes it through an ffmpeg child that scales, pads and
 * converts it to RGBA of a fixed size (and, for moving media, rate) on its standard output. Each
 * next() reads one frame, premultiplies it and counts decoded and served frames against the frame
 * limit. When the stream holds only one frame and a limit is set, that frame is kept and served
 * again until the limit.
 */
#include "media/FfmpegSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "os/FileSystem.h"
#include "plugin/PluginInfo.h"

namespace host {
namespace {

// "30000/1001" gives 29.97 and "25" gives 25; a zero denominator or a non-finite result gives 0,
// which open() treats as a still.
double parseRate(const std::string& text)  // "30000/1001" or "25"
{
    const size_t slash = text.find('/');
    const double num = std::atof(text.substr(0, slash).c_str());
    const double den = slash == std::string::npos ? 1.0 : std::atof(text.substr(slash + 1).c_str());
    return den > 0 && std::isfinite(num / den) ? num / den : 0.0;
}

std::string fitFilter(int width, int height, double fps, bool still)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    // Stills skip the fps filter. The scale keeps the aspect inside w x h and the pad centres it
    // on transparent black: 1920x1080 into 640x640 scales to 640x360 with 140 rows above and
    // below.
    std::string filter = still ? "" : "fps=" + formatValue(static_cast<float>(fps)) + ",";
    return filter + "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,format=rgba,pad=" + w + ":" + h +
           ":(ow-iw)/2:(oh-ih)/2:color=black@0";
}

}  // namespace

bool probeMedia(const std::string& path, MediaProbe* probe, std::string* error)
{
    std::string text;
    const std::vector<std::string> argv = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=width,height,avg_frame_rate:format=duration", "-of",
                                           "default=noprint_wrappers=1", pathArgument(path)};
    // The captured failure message is wrapped into one that names the file.
    if (!captureOutput(argv, &text, error)) {
        if (error) *error = "cannot read " + path + " with ffprobe (" + *error + ")";
        return false;
    }
    *probe = MediaProbe{};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        // A line without '=' gets an empty value; unknown keys are ignored, and atoi or atof of
        // text that is not a number gives 0.
        const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "width") probe->width = std::atoi(value.c_str());
        else if (key == "height") probe->height = std::atoi(value.c_str());
        else if (key == "avg_frame_rate") probe->fps = parseRate(value);
        else if (key == "duration") probe->duration = std::atof(value.c_str());
    }
    // A width or height of 0, the default when the keys are absent, fails the probe.
    if (probe->width <= 0 || probe->height <= 0) {
        if (error) *error = path + " has no video stream ffmpeg can read";
        return false;
    }
    return true;
}

std::unique_ptr<FfmpegSource> FfmpegSource::open(const std::string& path, const MediaProbe& probe, int width,
                                                 int height, double fps, int maxFrames, std::string* error,
                                                 const std::vector<std::string>& inputOptions)
{
    // A file with no frame rate or no duration is decoded as a still.
    const bool still = probe.fps <= 0 || probe.duration <= 0;
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin"};
    argv.insert(argv.end(), inputOptions.begin(), inputOptions.end());
    const std::vector<std::string> rest = {"-i", pathArgument(path), "-vf", fitFilter(width, height, fps, still),
                                           "-f", "rawvideo", "-pix_fmt", "rgba", "-"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    std::unique_ptr<FfmpegSource> source(new FfmpegSource());
    source->ffmpeg_ = ChildProcess::start(argv, ChildProcess::Pipe::FromChild, error);
    if (!source->ffmpeg_)
        return nullptr;
    source->path_ = path;
    source->width_ = width;
    source->height_ = height;
    source->maxFrames_ = maxFrames;
    // A 10 s clip at 30 fps expects lround(300) = 300 frames; a still expects 1.
    const int inFile = still ? 1 : static_cast<int>(std::lround(probe.duration * fps));
    // A negative maxFrames means no limit. With a limit of 60, a still expects 60 and the
    // 300-frame clip 60; with no limit the clip expects 300.
    source->expected_ = maxFrames >= 0 ? (still ? maxFrames : std::min(maxFrames, inFile)) : inFile;
    return source;
}

bool FfmpegSource::decode(Image& frame)
{
    frame = Image(width_, height_);
    // A short read means the stream ended or ffmpeg failed.
    const size_t got = ffmpeg_->readFully(frame.pixels.data(), frame.byteSize());
    if (got == frame.byteSize()) {
        premultiply(frame);
        ++decoded_;
        return true;
    }
    ended_ = true;
    // An error is recorded only when ffmpeg exits non-zero and no frame was decoded at all.
    if (ffmpeg_->finish() != 0 && decoded_ == 0)
        error_ = "ffmpeg could not decode " + path_;
    return false;
}

bool FfmpegSource::next(Image& frame)
{
    // Once the limit is served, no more reads are made.
    if (maxFrames_ >= 0 && served_ >= maxFrames_)
        return false;
    if (!ended_ && decode(frame)) {
        if (decoded_ == 1)
            still_ = frame;
    } else if (decoded_ == 1 && maxFrames_ >= 0) {
        frame = still_;  // one frame in the file: a still, shown for the whole clip
    } else {
        return false;
    }
    ++served_;
    return true;
}

}  // namespace host
