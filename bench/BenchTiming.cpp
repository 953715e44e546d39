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
    glFinish();
    const Clock::time_point start = Clock::now();
    work();
    glFinish();
    return millisecondsSince(start);
}

Timing timeFrames(const FrameCounts& counts, const std::function<bool(int frame)>& frame)
{
    Timing result;
    std::vector<double> samples;
    glFinish();
    for (int i = 0; i < counts.warmup + counts.timed; ++i) {
        const Clock::time_point start = Clock::now();
        if (!frame(i))
            return result;
        glFinish();
        const double ms = millisecondsSince(start);
        if (i == 0)
            result.firstMs = ms;
        if (i >= counts.warmup)
            samples.push_back(ms);
    }
    result.ok = !samples.empty();
    result.medianMs = median(std::move(samples));
    return result;
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const size_t mid = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + mid, samples.end());
    if (samples.size() % 2)
        return samples[mid];
    const double upper = samples[mid];
    const double lower = *std::max_element(samples.begin(), samples.begin() + mid);
    return (lower + upper) / 2;
}

}  // namespace bench
