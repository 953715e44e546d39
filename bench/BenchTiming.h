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

// One row's figures. The subject and the copy pass run in alternation, a frame of each, so both
// see the same load on a shared machine; the ratio is the median of the per-frame ratios.
struct PairedTiming {
    bool ok = false;
    double firstMs = 0;    // the subject's first warm-up frame: first-use compiles and allocations
    double subjectMs = 0;  // median over the timed frames
    double copyMs = 0;     // median over the timed frames
    double ratio = 0;
};

// Runs subject(frame) and copy() for frame = 0 .. warmup + timed - 1, each timed to glFinish().
// A subject frame returning false stops the run and the result is not ok.
PairedTiming timePaired(const FrameCounts& counts, const std::function<bool(int frame)>& subject,
                        const std::function<void()>& copy);

// Wall-clock milliseconds of one piece of work, glFinish() included.
double timeOnce(const std::function<void()>& work);

double median(std::vector<double> samples);

}  // namespace bench
