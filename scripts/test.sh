#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: unit, GL (headless EGL on
# Mesa), host-level (the built plugin driven through plugMain), a short soak and the Windows DLL
# under Wine; then the unit, GL and host tests again in a second build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests of several render threads in a third under
# ThreadSanitizer (only those are built there), and a short fuzz run of plugMain.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --windows --sanitizers
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 600

source scripts/lib/sanitizer-build.sh
ctest --test-dir "$asan_build" -j"$(nproc)" -L "unit|gl|host|threads" --output-on-failure --timeout 900

source scripts/lib/tsan-build.sh
FX_PASS_TIMES=1 "$tsan_build/tests/threads_tests"

scripts/fuzz.sh --seconds 60
