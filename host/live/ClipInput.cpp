// The built-in clip as a live input: drawn for each host time at the output's size.
#include "media/GeneratedClip.h"
#include "live/LiveInput.h"

namespace live {
namespace {

class ClipInput final : public LiveInput {
public:
    ClipInput(int width, int height) : width_(width), height_(height) {}

    const host::Image* frameAt(double seconds) override
    {
        if (frame_.empty() || seconds != seconds_ || frame_.width != width_ || frame_.height != height_) {
            frame_ = host::GeneratedClip::render(width_, height_, seconds);
            seconds_ = seconds;
        }
        return &frame_;
    }
    void resize(int width, int height) override
    {
        width_ = width;
        height_ = height;
    }
    std::string describe() const override { return "built-in clip (walking figure)"; }

private:
    int width_, height_;
    double seconds_ = 0.0;
    host::Image frame_;
};

}  // namespace

std::unique_ptr<LiveInput> openClipInput(int width, int height) { return std::make_unique<ClipInput>(width, height); }

}  // namespace live
