#pragma once
// Input frames decoded by ffmpeg on a pipe (any image or video it reads), scaled to the render
// size with the aspect kept and transparent bars, premultiplied on arrival. A file with a single
// frame (a still image) is repeated.
#include <memory>
#include <string>

#include "os/ChildProcess.h"
#include "media/FrameSource.h"

namespace host {

struct MediaProbe {
    int width = 0, height = 0;
    double fps = 0;       // 0 when unknown (still images)
    double duration = 0;  // seconds; 0 when unknown
};
// Asks ffprobe about the first video stream.
bool probeMedia(const std::string& path, MediaProbe* probe, std::string* error);

class FfmpegSource : public FrameSource {
public:
    // maxFrames < 0: the whole file (a still then yields one frame). inputOptions go to ffmpeg
    // right before its input ("-stream_loop -1" loops a video, "-f v4l2" reads a camera).
    static std::unique_ptr<FfmpegSource> open(const std::string& path, const MediaProbe& probe, int width,
                                              int height, double fps, int maxFrames, std::string* error,
                                              const std::vector<std::string>& inputOptions = {});
    bool next(Image& frame) override;
    int frameCount() const override { return expected_; }
    std::string error() const override { return error_; }
    std::string describe() const override { return path_; }
    // Ends ffmpeg at once: a next() blocked on it (on another thread) returns false.
    void terminate() { ffmpeg_->terminate(); }

private:
    FfmpegSource() = default;
    bool decode(Image& frame);

    std::unique_ptr<ChildProcess> ffmpeg_;
    std::string path_, error_;
    int width_ = 0, height_ = 0;
    int maxFrames_ = -1, expected_ = -1;
    int served_ = 0, decoded_ = 0;
    bool ended_ = false;
    Image still_;  // the first frame, repeated when the file had only one
};

}  // namespace host
