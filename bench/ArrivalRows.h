#pragma once
// What arriving costs: instantiating ZedoDovo and its first frames, then the first frames with
// debris on, each in steady frames (the median frame of the same settings once every program the
// instance asked for is ready). Telling only with the shader cache off, as on a machine that never
// ran the plugin: bench_frame sets MESA_SHADER_CACHE_DISABLE before GL loads, and these rows run
// before anything else of the process has built a program.
#include "BenchOptions.h"
#include "CopyPass.h"

namespace bench {

void runArrivalRows(const Size& size, CopyPass& copy);

}  // namespace bench
