#pragma once
// Frame writers that need no outside program: numbered PAM files and one raw RGBA stream.
#include <cstdio>
#include <memory>
#include <string>

#include "media/FrameSink.h"

namespace host {

// One PAM (P7 RGB_ALPHA) file per frame, named by numberedPath(pattern, frame index).
class PamSequenceSink : public FrameSink {
public:
    explicit PamSequenceSink(std::string pattern) : pattern_(std::move(pattern)) {}
    bool write(const Image& premultiplied) override;
    bool finish(std::string* error) override;
    std::string describe() const override;

private:
    std::string pattern_;
    int written_ = 0;
    std::string error_;
};

// Every frame's straight RGBA bytes, top row first, back to back in one file.
class RawRgbaSink : public FrameSink {
public:
    static std::unique_ptr<RawRgbaSink> open(const std::string& path, const SinkSettings& settings, std::string* error);
    ~RawRgbaSink() override;
    bool write(const Image& premultiplied) override;
    bool finish(std::string* error) override;
    std::string describe() const override;

private:
    RawRgbaSink() = default;
    FILE* file_ = nullptr;
    std::string path_;
    SinkSettings settings_;
    int written_ = 0;
    bool failed_ = false;
};

}  // namespace host
