/*
 * Starts an ffmpeg process that reads raw RGBA frames of the set size and rate from its standard
 * input, then feeds it one frame per write. Frames are unpremultiplied when alpha is kept,
 * otherwise composited over the background. A failed write sticks: later writes return false at
 * once and finish reports failure.
 */
#include "media/FfmpegSink.h"

#include "plugin/PluginInfo.h"

namespace host {

std::unique_ptr<FfmpegSink> FfmpegSink::open(const SinkSettings& settings, bool keepsAlpha,
                                             const std::vector<std::string>& outputArgs,
                                             std::string description, std::string* error)
{
    // "-i -" makes standard input the input; the output arguments follow it so they apply to the
    // output.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-nostdin", "-y",
                                      "-f", "rawvideo", "-pix_fmt", "rgba",
                                      "-s", std::to_string(settings.width) + "x" + std::to_string(settings.height),
                                      "-r", formatValue(static_cast<float>(settings.fps)), "-i", "-"};
    argv.insert(argv.end(), outputArgs.begin(), outputArgs.end());
    std::unique_ptr<FfmpegSink> sink(new FfmpegSink());
    sink->ffmpeg_ = ChildProcess::start(argv, ChildProcess::Pipe::ToChild, error);
    if (!sink->ffmpeg_) {
        if (error) *error += " (is ffmpeg installed? scripts/setup.sh installs it; .pam and .rgba outputs need no ffmpeg)";
        return nullptr;
    }
    sink->settings_ = settings;
    sink->keepsAlpha_ = keepsAlpha;
    sink->description_ = std::move(description);
    return sink;
}

bool FfmpegSink::write(const Image& premultiplied)
{
    if (failed_)
        return false;
    // A copy of the frame is converted, so the caller's premultiplied image is left as it was.
    Image frame = keepsAlpha_ ? premultiplied : compositeOver(premultiplied, settings_.background);
    if (keepsAlpha_)
        unpremultiply(frame);
    failed_ = !ffmpeg_->writeAll(frame.pixels.data(), frame.byteSize());
    return !failed_;
}

bool FfmpegSink::finish(std::string* error)
{
    // The process is finished even after a failed write, so its exit code can be reported.
    const int code = ffmpeg_->finish();
    if (failed_ || code != 0) {
        if (error) *error = "ffmpeg failed writing " + description_ + " (exit code " + std::to_string(code) + ")";
        return false;
    }
    return true;
}

}  // namespace host
