#pragma once
// What the debris block adds to a frame, as rows of the bench_frame table: first the frames of a
// fresh instance while Material turns through all ten every few frames (the first debris frame,
// then the worst later frame against the median), then for every material the plugin's frame with
// 96 live pieces against the same frame without debris, and the block's passes one by one for
// Digital and Gas Fire (the material whose pieces reach furthest). The material cycle is only
// telling with the shader cache off: bench_frame sets MESA_SHADER_CACHE_DISABLE before GL loads.
// These rows link the plugin's core library and make the instance through the dispatch that
// plugMain forwards to, so that the pieces can be set up and counted between the timed frames
// (the plugin's own frame never reads anything back).
#include "BenchOptions.h"
#include "CopyPass.h"

namespace bench {

void runDebrisRows(const Size& size, CopyPass& copy, const FrameCounts& counts);

}  // namespace bench
