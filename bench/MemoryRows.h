#pragma once
// The GPU memory an instance holds, as rows printed after the bench_frame table: for each scenario,
// the bytes of texture storage the plugin holds with one instance, and what a second instance of
// the same size and settings adds (the targets both draw through only once, from the per-context
// pool). In MB and in output frames (width x height x 4 bytes, the RGBA8 output). Like the debris
// rows, these make their instances through the dispatch that plugMain forwards to, in this process,
// so that the plugin's own count of the storage it allocates can be read (gpu/GLObjectCounts.h).
#include "BenchOptions.h"
#include "media/Image.h"

namespace bench {

// The section's heading: what is counted, and what "everything on" sets.
void printMemoryHeading();
// One row per scenario at this size, its instances fed `input` (an image of that size).
void printMemoryRows(const Size& size, const host::Image& input);

}  // namespace bench
