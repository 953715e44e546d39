#include "ResultTable.h"

#include <cstdio>

namespace bench {

void printTableHeader(const std::string& subject)
{
    const std::string measured = subject + " ms";
    std::printf("%-11s %-22s %10s %9s %8s %14s\n", "size", "scenario", measured.c_str(), "copy ms", "ratio",
                "1st frame ms");
    std::fflush(stdout);
}

void printTableRow(const std::string& size, const std::string& scenario, const Timing& measured,
                   const Timing& copy)
{
    const double ratio = copy.medianMs > 0 ? measured.medianMs / copy.medianMs : 0;
    std::printf("%-11s %-22s %10.1f %9.2f %7.1fx %14.1f\n", size.c_str(), scenario.c_str(), measured.medianMs,
                copy.medianMs, ratio, measured.firstMs);
    std::fflush(stdout);
}

void printFailedRow(const std::string& size, const std::string& scenario, const std::string& reason)
{
    std::printf("%-11s %-22s failed: %s\n", size.c_str(), scenario.c_str(), reason.c_str());
    std::fflush(stdout);
}

void printCountsFooter(const Options& options)
{
    std::printf("\nmedian wall-clock ms to glFinish, one pixel read back per frame; frames per row:");
    for (const Size& size : options.sizes) {
        const FrameCounts counts = frameCountsFor(options, size);
        std::printf(" %s %d (+%d warm-up)", sizeLabel(size).c_str(), counts.timed, counts.warmup);
    }
    std::printf("\n");
}

}  // namespace bench
