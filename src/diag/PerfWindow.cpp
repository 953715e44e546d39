/*
 * Sums, maximums and counts of a window's CPU frame times and GPU samples, and their formatting
 * into one log line.
 */
#include "diag/PerfWindow.h"

#include <algorithm>
#include <cstdio>

namespace diag {
namespace {

constexpr double kShortestWindow = 0.001;  // seconds; keeps the frame rate finite

}  // namespace

// Every sum, maximum and count returns to zero, and the next write falls kWindowSeconds after now.
void PerfWindow::restart(double now) { *this = PerfWindow{now, now + kWindowSeconds}; }

void PerfWindow::addFrame(double cpuMs)
{
    cpuSum += cpuMs;
    cpuMax = std::max(cpuMax, cpuMs);
    ++cpuCount;
}

void PerfWindow::addGpuSample(double gpuMs)
{
    gpuSum += gpuMs;
    gpuMax = std::max(gpuMax, gpuMs);
    ++gpuCount;
}

std::string formatPerfLine(const PerfLineContext& c, const PerfWindow& w, double now)
{
    // For example, 300 frames over 5 seconds give 60 fps.
    const double fps = w.cpuCount / std::max(now - w.start, kShortestWindow);
    const double gpuAverage = w.gpuCount > 0 ? w.gpuSum / w.gpuCount : -1.0;
    const double cpuAverage = w.cpuSum / std::max(w.cpuCount, 1);
    const auto print = [&](char* out, size_t size) {
        return std::snprintf(
            out, size, "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
            c.dateTime.c_str(), c.pluginName.c_str(), c.width, c.height, c.scale * 100.0, fps, gpuAverage, w.gpuMax,
            cpuAverage, w.cpuMax);
    };
    // A call with no buffer only measures the line; the buffer gets one more byte for the
    // terminator, trimmed afterwards.
    const int length = print(nullptr, 0);
    if (length <= 0)
        return std::string();
    std::string line(static_cast<size_t>(length) + 1, '\0');
    print(line.data(), line.size());
    line.resize(static_cast<size_t>(length));
    return line;
}

}  // namespace diag
