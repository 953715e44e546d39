#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs every test: unit, GL (headless EGL on
# Mesa), host-level (the built plugin driven through plugMain) and the Windows DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --windows
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 600
