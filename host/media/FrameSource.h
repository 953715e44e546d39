#pragma once
// Where input frames come from: the built-in generated clip, a still image, or ffmpeg decoding a
// file. Frames are premultiplied, top row first.
#include <string>

#include "media/Image.h"

namespace host {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame; false at the end of the clip or on an error (then error() says which).
    virtual bool next(Image& frame) = 0;
    // Number of frames, or -1 when not known in advance.
    virtual int frameCount() const { return -1; }
    virtual std::string error() const { return {}; }
    virtual std::string describe() const = 0;
};

// One image handed out frameCount times (the still-image input, and tests).
class StillSource : public FrameSource {
public:
    StillSource(Image image, int frameCount, std::string description = "still image")
        : image_(std::move(image)), count_(frameCount), description_(std::move(description)) {}
    bool next(Image& frame) override
    {
        if (served_ >= count_)
            return false;
        ++served_;
        frame = image_;
        return true;
    }
    int frameCount() const override { return count_; }
    std::string describe() const override { return description_; }

private:
    Image image_;
    int count_;
    int served_ = 0;
    std::string description_;
};

}  // namespace host
