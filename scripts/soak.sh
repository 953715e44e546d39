#!/usr/bin/env bash
# A long soak of the plugin (Release build): random parameters every frame, output sizes and
# host framebuffer formats changing, instances made and destroyed on two GL contexts, and every
# frame checked (GL errors, the host's GL state, valid premultiplied pixels). Prints the live GL
# objects per instance and the process's memory after warm-up and at the end.
#   scripts/soak.sh [FRAMES] [SEED]     (default 10000 frames, seed 1)
# BUILD_DIR picks another build directory (default build-release/).
set -euo pipefail
cd "$(dirname "$0")/.."
frames="${1:-10000}"
seed="${2:-1}"
build="${BUILD_DIR:-build-release}"

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target zd-soak
"$build/tools/zd-soak" --frames "$frames" --seed "$seed"
