#pragma once
// What the live window feeds the plugin: the built-in clip, a video or image file that ffmpeg
// reads (looping, with its alpha), or a V4L2 camera through ffmpeg. Frames are premultiplied, top
// row first.
#include <memory>
#include <string>

#include "media/Image.h"

namespace live {

class LiveInput {
public:
    virtual ~LiveInput() = default;
    // The frame for host time `seconds`; inputs with a time of their own (files) move forward as
    // the host time does and start over when it goes back. nullptr while there is none (yet).
    virtual const host::Image* frameAt(double seconds) = 0;
    // The output size changed: the clip is drawn at the new size, files and cameras keep theirs.
    virtual void resize(int /*width*/, int /*height*/) {}
    virtual std::string describe() const = 0;
    // Why there are no more frames; empty while all is well.
    virtual std::string error() const { return {}; }
};

// The built-in walking figure, drawn at the output size for each host time.
std::unique_ptr<LiveInput> openClipInput(int width, int height);
// A file, fitted into width x height with transparent bars, looping; a still image is shown as is.
std::unique_ptr<LiveInput> openFileInput(const std::string& path, int width, int height, std::string* error);
// A camera (/dev/videoN), fitted into width x height; the newest frame it delivered, read on a
// thread of its own so a slow camera never holds the window up.
std::unique_ptr<LiveInput> openCameraInput(const std::string& device, int width, int height, std::string* error);

}  // namespace live
