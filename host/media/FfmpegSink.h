#pragma once
// Encodes frames by piping raw RGBA into ffmpeg.
#include <memory>
#include <string>
#include <vector>

#include "os/ChildProcess.h"
#include "media/FrameSink.h"

namespace host {

class FfmpegSink : public FrameSink {
public:
    // outputArgs: the codec options and the output path, placed after the raw-video input.
    static std::unique_ptr<FfmpegSink> open(const SinkSettings& settings, bool keepsAlpha,
                                            const std::vector<std::string>& outputArgs,
                                            std::string description, std::string* error);
    bool write(const Image& premultiplied) override;
    bool finish(std::string* error) override;
    std::string describe() const override { return description_; }

private:
    FfmpegSink() = default;
    std::unique_ptr<ChildProcess> ffmpeg_;
    SinkSettings settings_;
    bool keepsAlpha_ = true;
    bool failed_ = false;
    std::string description_;
};

}  // namespace host
