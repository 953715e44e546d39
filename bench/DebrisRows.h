#pragma once
// What the debris block adds to a frame, as rows of the bench_frame table: the plugin's frame
// with 96 live pieces (Digital, then Gas Fire, the material whose pieces reach furthest) against the
// same frame without debris, and the block's passes one by one.
// These rows link the plugin's core library and make the instance through the dispatch that
// plugMain forwards to, so that the pieces can be set up and counted between the timed frames
// (the plugin's own frame never reads anything back).
#include "BenchOptions.h"
#include "CopyPass.h"

namespace bench {

void runDebrisRows(const Size& size, CopyPass& copy, const FrameCounts& counts);

}  // namespace bench
