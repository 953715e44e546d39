/*
 * Times GL work by wall clock, with glFinish before and after each piece. timePaired alternates a
 * subject frame with a copy frame and keeps the medians of the frames after warm-up, so load from
 * elsewhere hits both alike.
 */
#include "BenchTiming.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

double timeOnce(const std::function<void()>& work)
{
    // Drains earlier queued work so it is not billed to this piece.
    glFinish();
    const Clock::time_point start = Clock::now();
    work();
    glFinish();
    return millisecondsSince(start);
}

PairedTiming timePaired(const FrameCounts& counts, const std::function<bool(int frame)>& subject,
                        const std::function<void()>& copy)
{
    PairedTiming result;
    std::vector<double> subjectMs, copyMs, ratios;
    for (int frame = 0; frame < counts.warmup + counts.timed; ++frame) {
        bool ok = true;
        const double s = timeOnce([&] { ok = subject(frame); });
        // A failed frame returns at once with ok false and every figure zero, and that frame's
        // copy pass is never run.
        if (!ok)
            return result;
        const double c = timeOnce(copy);
        // Recorded even though frame 0 is always a warm-up frame when warmup is above zero.
        if (frame == 0)
            result.firstMs = s;
        if (frame < counts.warmup)
            continue;
        subjectMs.push_back(s);
        copyMs.push_back(c);
        // A zero copy time gives a ratio of 0 rather than a division by zero.
        ratios.push_back(c > 0 ? s / c : 0);
    }
    result.ok = !subjectMs.empty();
    result.subjectMs = median(std::move(subjectMs));
    result.copyMs = median(std::move(copyMs));
    result.ratio = median(std::move(ratios));
    return result;
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const size_t mid = samples.size() / 2;
    // For an even size, `mid` is the upper middle and the lower middle is the largest element
    // before it. For example, {4,1,3,2} gives mid 2, upper 3, lower 2, median 2.5.
    std::nth_element(samples.begin(), samples.begin() + mid, samples.end());
    if (samples.size() % 2)
        return samples[mid];
    const double upper = samples[mid];
    const double lower = *std::max_element(samples.begin(), samples.begin() + mid);
    return (lower + upper) / 2;
}

}  // namespace bench
