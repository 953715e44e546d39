#!/usr/bin/env bash
# Fuzzes plugMain with libFuzzer in the clang sanitizer build (AddressSanitizer,
# UndefinedBehaviorSanitizer): a crash, a sanitizer report, a GL error a call leaves behind or a
# change of the host's GL state is a finding, written to build-asan/fuzz/findings/.
#   scripts/fuzz.sh [MINUTES]      (default 10)
#   scripts/fuzz.sh --seconds N    (the short run of the test command)
# The corpus grows in build-asan/fuzz/corpus and is kept between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
if [[ "${1:-}" == "--seconds" ]]; then
  seconds="${2:?--seconds needs a number}"
elif [[ -n "${1:-}" ]]; then
  seconds=$(( $1 * 60 ))
fi

source scripts/lib/sanitizer-build.sh
"$asan_build/tools/zd-fuzz-plugmain" -help=1 >/dev/null 2>&1 || { echo "fuzz: no fuzz target in $asan_build" >&2; exit 1; }
mkdir -p "$asan_build/fuzz/corpus" "$asan_build/fuzz/findings"
echo "fuzz: running for ${seconds} s" >&2
"$asan_build/tools/zd-fuzz-plugmain" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
  -artifact_prefix="$asan_build/fuzz/findings/" "$asan_build/fuzz/corpus" 2>&1 |
  { grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' || true; } | tail -n 25
