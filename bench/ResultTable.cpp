/*
 * Prints the fixed-width table that the benchmarks share. Header, rows and failed rows use the
 * same 11- and 22-character leading columns, so they line up, and each row flushes stdout so that
 * it appears as soon as it is measured.
 */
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

void printTableRow(const std::string& size, const std::string& scenario, const PairedTiming& timing)
{
    // The ratio's %7.1f and its trailing 'x' together fill the header's 8-wide ratio column.
    std::printf("%-11s %-22s %10.1f %9.2f %7.1fx %14.1f\n", size.c_str(), scenario.c_str(), timing.subjectMs,
                timing.copyMs, timing.ratio, timing.firstMs);
    std::fflush(stdout);
}

void printFailedRow(const std::string& size, const std::string& scenario, const std::string& reason)
{
    std::printf("%-11s %-22s failed: %s\n", size.c_str(), scenario.c_str(), reason.c_str());
    std::fflush(stdout);
}

void printCountsFooter(const Options& options)
{
    std::printf("\nmedians of wall-clock ms to glFinish, one pixel read back per frame; a copy frame after each\n"
                "measured frame; ratio = median of the per-frame ratios. Frames per row:");
    for (const Size& size : options.sizes) {
        // Counts are worked out per size, since timed and warm-up frames can differ between sizes.
        const FrameCounts counts = frameCountsFor(options, size);
        std::printf(" %s %d (+%d warm-up)", sizeLabel(size).c_str(), counts.timed, counts.warmup);
    }
    std::printf("\n");
}

}  // namespace bench
