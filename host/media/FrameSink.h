#pragma once
// Where rendered frames go. The file extension picks the format:
//   .mov  ProRes 4444 with alpha (ffmpeg)      .webm  VP9 with alpha (ffmpeg)
//   .mkv  FFV1 lossless with alpha (ffmpeg)    .mp4   H.264, no alpha: composited (ffmpeg)
//   .png  numbered PNG files with alpha (ffmpeg)
//   .pam  numbered PAM files with alpha        .rgba  raw RGBA frames in one file
// The last two need no outside program. Files hold straight (unpremultiplied) alpha.
#include <memory>
#include <string>

#include "media/Image.h"

namespace host {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Takes a premultiplied frame, top row first, of the size the sink was opened with.
    virtual bool write(const Image& premultiplied) = 0;
    // Flushes and closes; false (with a message) if anything failed on the way.
    virtual bool finish(std::string* error) = 0;
    // What was written, e.g. "out/clip.mov (ProRes 4444, alpha)".
    virtual std::string describe() const = 0;
};

struct SinkSettings {
    int width = 0, height = 0;
    double fps = 30;
    Background background = Background::Checker;  // for formats without alpha
};

std::unique_ptr<FrameSink> openSink(const std::string& path, const SinkSettings& settings, std::string* error);
bool isKnownOutput(const std::string& path);
// One line per format, for usage and error messages.
std::string describeOutputFormats();

// "a/f_%04d.png" with 7 -> "a/f_0007.png". A path without a %d field gets "_%04d" before its
// extension first.
std::string numberedPath(const std::string& pattern, int index);

}  // namespace host
