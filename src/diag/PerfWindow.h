#pragma once
// One window of the performance log: the frames and GPU samples of one instance over 5 seconds,
// and the line that reports them.
#include <string>

namespace diag {

constexpr double kWindowSeconds = 5.0;

struct PerfWindow {
    double start = 0.0;
    double nextLog = 0.0;  // when the window is written
    double cpuSum = 0.0, cpuMax = 0.0;  // ms
    double gpuSum = 0.0, gpuMax = 0.0;  // ms
    int cpuCount = 0;  // frames measured
    int gpuCount = 0;  // GPU samples harvested

    void restart(double now);
    void addFrame(double cpuMs);
    void addGpuSample(double gpuMs);
    bool due(double now) const { return now >= nextLog; }
    // A window that ends further ahead than its length started on a clock that went back since.
    bool clockWentBack(double now) const { return nextLog - now > kWindowSeconds; }
};

// What the line says besides the window's figures.
struct PerfLineContext {
    std::string dateTime;    // "%Y-%m-%d %H:%M:%S"
    std::string pluginName;  // at most 16 characters
    int width = 0, height = 0;
    double scale = 1.0;
};

// One line of perf.log, ending in a newline. Without GPU samples the GPU average reads -1.00.
std::string formatPerfLine(const PerfLineContext& context, const PerfWindow& window, double now);

}  // namespace diag
