# Sourced by the scripts that use the sanitizer build: installs clang and its runtimes, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer (and libFuzzer coverage) in $asan_build
# what runs there (the unit, GL, host and threads tests with the plugins they load, and the
# plugMain fuzz target), and sets the sanitizers' options. ZD_ASAN_BUILD_DIR moves the folder.
asan_build="${ZD_ASAN_BUILD_DIR:-build-asan}"

scripts/setup.sh --sanitizers
cmake -S . -B "$asan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DZD_SANITIZE=ON -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan_build" -j"$(nproc)" --target unit_tests gl_tests host_tests threads_tests zd-fuzz-plugmain

# Leaks are checked everywhere but in thread-local storage (the leak checker trips over the GL
# stack's there); the system's own allocations are suppressed by library name.
export LSAN_OPTIONS="use_tls=0:print_suppressions=0:suppressions=$PWD/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
