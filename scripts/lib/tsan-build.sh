# Sourced by the scripts that run the tests of several render threads under ThreadSanitizer:
# installs clang and its runtimes, builds only what those tests need in $tsan_build, and sets the
# sanitizer's options. ZD_TSAN_BUILD_DIR moves the folder.
tsan_build="${ZD_TSAN_BUILD_DIR:-build-tsan}"

scripts/setup.sh --sanitizers
cmake -S . -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DZD_TSAN=ON -DZD_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_build" -j"$(nproc)" --target threads_tests

# Any report fails the run (exit code 66). The GL stack is not instrumented: what happens inside it
# is suppressed by Mesa's and LLVM's library names only, never in the plugin's code.
# report_mutex_bugs=0: when two threads JIT shaders in llvmpipe at once, LLVM registers the code's
# unwind tables through the GCC runtime's __register_frame_info, whose lock ThreadSanitizer reports
# as locked twice. Its stack shows no Mesa or LLVM frame (they are not instrumented), so no
# suppression can name them; the option drops only reports of a mutex used wrongly (double lock,
# unlock of an unlocked one). Races and lock-order cycles are still reported, and a real double
# lock of a std::mutex would hang the run into its timeout.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 report_mutex_bugs=0 suppressions=$PWD/tests/sanitizers/tsan.supp"
