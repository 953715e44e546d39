# Sourced by the scripts that run the tests of several render threads under ThreadSanitizer:
# installs clang and its runtimes, builds only what those tests need in $tsan_build, and sets the
# sanitizer's options. ZD_TSAN_BUILD_DIR moves the folder.
tsan_build="${ZD_TSAN_BUILD_DIR:-build-tsan}"

scripts/setup.sh --sanitizers
cmake -S . -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DZD_TSAN=ON -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_build" -j"$(nproc)" --target threads_tests

# Any report fails the run (exit code 66). The GL stack is not instrumented: what happens inside it
# is suppressed by library name only, never in the plugin's code.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/tests/sanitizers/tsan.supp"
