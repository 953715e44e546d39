#pragma once
// Wall-clock timing of GL work. Timer queries mean nothing on software renderers, so every sample
// is the time from the start of a frame until glFinish() returns, and the frame itself must
// consume what it drew (see PixelProbe.h) or the renderer may skip the work.
#include <functional>
#include <vector>

namespace bench {

struct FrameCounts {
    int warmup = 5;
    int timed = 30;
};

struct Timing {
    bool ok = false;
    double firstMs = 0;   // the first warm-up frame: first-use compiles and allocations land here
    double medianMs = 0;  // over the timed frames
};

// Runs frame(0 .. warmup + timed - 1), each followed by glFinish(). A frame returning false
// stops the run and the result is not ok.
Timing timeFrames(const FrameCounts& counts, const std::function<bool(int frame)>& frame);

// Wall-clock milliseconds of one piece of work, glFinish() included.
double timeOnce(const std::function<void()>& work);

double median(std::vector<double> samples);

}  // namespace bench
