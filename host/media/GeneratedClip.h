#pragma once
// The built-in test clip, made on the CPU with no outside tools: a walking figure (striped shirt,
// denim trousers, skin, hair, shoes, cylinder shading) on a transparent background with a soft
// translucent shadow, drifting back and forth. Deterministic: frame i is a pure function of
// (width, height, i / fps). Premultiplied RGBA with anti-aliased alpha edges.
#include "media/FrameSource.h"

namespace host {

class GeneratedClip : public FrameSource {
public:
    GeneratedClip(int width, int height, double fps, int frameCount)
        : width_(width), height_(height), fps_(fps), count_(frameCount) {}

    bool next(Image& frame) override;
    int frameCount() const override { return count_; }
    std::string describe() const override;

    // The clip at a moment.
    static Image render(int width, int height, double seconds);

private:
    int width_, height_;
    double fps_;
    int count_;
    int index_ = 0;
};

}  // namespace host
