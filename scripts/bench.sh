#!/usr/bin/env bash
# Builds the plugins and the benchmarks (Release) and prints their tables: bench_frame (ZedoDovo
# and the EchoTrail example driven through plugMain at 1280x720, 1920x1080 and 3840x2160, and at
# 1920x1080 the frames while Material turns through all ten (shader cache off), what debris with 96
# live pieces of each material adds to a ZedoDovo frame, and the debris passes one by one) and, when built, bench_fields (the analysis stage alone) and
# bench_temporal (the temporal passes alone, with the example's settings). Arguments go to
# bench_frame, e.g. --sizes 1920x1080 --frames 10.
# BUILD_DIR picks another build directory (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_HOST=ON -DZD_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)" --target bench_frame
fields=no
if grep -q '^ZD_BENCH_FIELDS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake --build "$build" -j"$(nproc)" --target bench_fields bench_temporal
  fields=yes
fi

"$build/bench/bench_frame" "$@"
if [ "$fields" = yes ]; then
  echo
  "$build/bench/bench_fields"
  echo
  "$build/bench/bench_temporal"
fi
