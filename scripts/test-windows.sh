#!/usr/bin/env bash
# The Windows x64 DLL: cross-built with MinGW-w64 from these sources, checked, and run in a
# Windows process under Wine, where it must behave like the Linux build of the same sources.
#
#   scripts/test-windows.sh [all]   every step below, in order
#   scripts/test-windows.sh build   configure and build the cross build (build-win/)
#   scripts/test-windows.sh dll     the DLLs' exports and imports (ZedoDovo and TimeSlice, the
#                                   example written as one file)
#   scripts/test-windows.sh wine    the Windows platform checks, then info and rendered frames
#                                   of both builds, compared
#
# Settings (environment):
#   ZD_WINDOWS_BUILD_DIR  cross build folder             (default: <repo>/build-win)
#   ZD_LINUX_BUILD_DIR    Linux build folder             (default: <repo>/build)
#   ZD_LINUX_RENDER       the Linux ffgl-render          (default: from ZD_LINUX_BUILD_DIR)
#   ZD_LINUX_PLUGIN       the Linux RudoZedoDovo.so      (default: from ZD_LINUX_BUILD_DIR)
#   ZD_LINUX_EXAMPLE      the Linux RudoTimeSlice.so, the example written as one file
#                                                        (default: from ZD_LINUX_BUILD_DIR)
#   ZD_NATIVE_TOOLS       the build's check programs, built for this machine (default: the Linux
#                         build's fxbase-tools when it has them, else the cross build makes its own)
#   ZD_WINDOWS_TOLERANCE  largest allowed byte difference between the builds' frames (default 2)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win_dir=${ZD_WINDOWS_BUILD_DIR:-$repo/build-win}
linux_dir=${ZD_LINUX_BUILD_DIR:-$repo/build}
linux_render=${ZD_LINUX_RENDER:-$linux_dir/host/ffgl-render}
linux_plugin=${ZD_LINUX_PLUGIN:-$linux_dir/src/RudoZedoDovo.so}
linux_example=${ZD_LINUX_EXAMPLE:-$linux_dir/examples/timeslice/RudoTimeSlice.so}
native_tools=${ZD_NATIVE_TOOLS:-$linux_dir/fxbase-tools}
tolerance=${ZD_WINDOWS_TOLERANCE:-2}

win_dll=$win_dir/src/RudoZedoDovo.dll
win_example=$win_dir/examples/timeslice/RudoTimeSlice.dll
win_render=$win_dir/host/ffgl-render.exe
win_check=$win_dir/tests/windows/zd-windows-check.exe
work=$win_dir/wine-test

# The DLL may import these system DLLs only. Shell32 is absent on purpose: the plugin loads it
# at run time, so a static import means a regression.
allowed_imports=(KERNEL32.dll USER32.dll GDI32.dll OPENGL32.dll msvcrt.dll)
expected_exports=(SetLogCallback plugMain)

# Frames both builds render and compare: the built-in clip, tiny, with the defaults and with
# most framework features switched on.
frame_args=(--size 128x72 --fps 30 --frames 6 --bpm 128 --quiet)
render_cases=(
  "defaults|"
  "features|--set Amount=1 --set Motion_Mode=Motion --set Studio_3D=0.8 --set Scope=Person --set Material=Fragment --set Render_Scale=50%"
)
# The same for TimeSlice, the example written as one file (its echoes of the moving clip).
example_cases=(
  "timeslice|"
  "timeslice-blocks|--set Mode=Blocks --set Delay=0.05 --set Studio_3D=0.6"
)

say() { echo "test-windows: $*"; }
fail() {
  echo "test-windows: FAIL: $*" >&2
  exit 1
}

step_build() {
  local started=$SECONDS tools=()
  # The build checks every effect's programs with programs of the build machine: the Linux build's.
  [[ -x $native_tools/fxbase-check ]] && tools=(-DFXBASE_NATIVE_TOOLS="$native_tools")
  cmake -S "$repo" -B "$win_dir" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF -DZD_BUILD_BENCH=OFF "${tools[@]}" >/dev/null
  if ! cmake --build "$win_dir" -j"${ZD_BUILD_JOBS:-2}" >"$win_dir/build.log" 2>&1; then
    grep -vE '^\[ *[0-9]+%\]' "$win_dir/build.log" | tail -n 40 >&2
    fail "the cross build failed (whole log: $win_dir/build.log)"
  fi
  [[ -f $win_dll && -f $win_example && -f $win_render && -f $win_check ]] || fail "the cross build is incomplete in $win_dir"
  say "cross build ready in $((SECONDS - started)) s: $win_dll"
}

# Section lines of `objdump -p`: "DLL Name: X" per import, "[   n] name" under the export
# name table.
dll_imports() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }' | sort; }
dll_exports() {
  x86_64-w64-mingw32-objdump -p "$1" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && /^$/ { table = 0 }
         table && /\[ *[0-9]+\]/ { print $NF }' | sort
}

check_dll() {
  local dll=$1
  [[ -f $dll ]] || fail "no DLL at $dll (run the build step first)"
  x86_64-w64-mingw32-objdump -f "$dll" | grep -q 'file format pei-x86-64' || fail "$dll is not an x64 DLL"

  local exports expected
  exports=$(dll_exports "$dll")
  expected=$(printf '%s\n' "${expected_exports[@]}" | sort)
  [[ $exports == "$expected" ]] || fail "$dll exports [$(echo $exports)], expected exactly [$(echo $expected)]"

  local imports name bad=()
  imports=$(dll_imports "$dll")
  for name in $imports; do
    [[ " ${allowed_imports[*],,} " == *" ${name,,} "* ]] || bad+=("$name")
  done
  ((${#bad[@]} == 0)) || fail "$dll: non-system or unexpected imports: ${bad[*]} (all: $(echo $imports))"
  say "$(basename "$dll") exports: $(echo $exports); imports: $(echo $imports)"
}

step_dll() {
  check_dll "$win_dll"
  check_dll "$win_example"
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Frames of two raw RGBA files: size check, then the largest byte difference, how many bytes
# differ, how many bytes there are and how many of the first file's bytes are not zero.
compare_frames() {
  local a=$1 b=$2
  [[ -s $a && -s $b ]] || fail "missing frames: $a / $b"
  (($(stat -c %s "$a") == $(stat -c %s "$b"))) || fail "$a and $b differ in size"
  paste -d' ' <(od -An -v -tu1 -w1 "$a") <(od -An -v -tu1 -w1 "$b") |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > max) max = d; if (d) n++; if ($1) lit++ }
         END { printf "%d %d %d %d\n", max, n, NR, lit }'
}

# Runs inside xvfb-run: every Wine call of the test, then the Wine server is stopped.
wine_session() {
  local status=0
  (wine_steps) || status=$?
  wineserver -k 2>/dev/null || true
  return "$status"
}

wine_steps() {
  local started=$SECONDS
  wine "$win_check" "$(windows_path "$win_dll")" >"$work/windows-check.txt" 2>"$work/wine-check.log" ||
    fail "Windows platform checks failed under Wine:
$(tr -d '\r' <"$work/windows-check.txt") $(tail -n 5 "$work/wine-check.log")"
  say "Wine: $(tr -d '\r' <"$work/windows-check.txt" | tail -n 1) ($((SECONDS - started)) s, including the prefix start)"
  started=$SECONDS
  wine "$win_render" info "$(windows_path "$win_dll")" >"$work/info-windows.txt" 2>"$work/wine-info.log" ||
    fail "ffgl-render.exe info failed under Wine: $(tail -n 5 "$work/wine-info.log")"
  say "Wine: DLL loaded and queried in $((SECONDS - started)) s"
  # The DLL renders with both diagnostics switched on, the Linux build without: they must not
  # change a pixel.
  wine "$win_render" info "$(windows_path "$win_example")" >"$work/info-example-windows.txt" 2>"$work/wine-info.log" ||
    fail "ffgl-render.exe info failed on the example under Wine: $(tail -n 5 "$work/wine-info.log")"
  local entry name args
  for entry in "${render_cases[@]}" "${example_cases[@]}"; do
    name=${entry%%|*}
    read -r -a args <<<"${entry#*|}"
    FX_PASS_TIMES=1 FX_PERF=1 wine "$win_render" render "$(windows_path "$(dll_of "$name" "$win_dll" "$win_example")")" \
      "${frame_args[@]}" "${args[@]}" \
      --output "$(windows_path "$work/$name-windows.rgba")" >"$work/wine-$name.log" 2>&1 ||
      fail "ffgl-render.exe render ($name) failed under Wine: $(tail -n 5 "$work/wine-$name.log")"
  done
  say "Wine: rendered in $((SECONDS - started)) s"
}

# The plugin a render case runs: the example's cases are named after it.
dll_of() { if [[ $1 == timeslice* ]]; then echo "$3"; else echo "$2"; fi; }

# The registration record and parameter table without the line that names the file, and with
# Windows line ends made plain.
without_file_line() { tr -d '\r' <"$1" | grep -v '^File '; }

step_wine() {
  [[ -f $win_dll && -f $win_render && -f $win_check ]] || fail "no cross build in $win_dir (run the build step first)"
  [[ -x $linux_render && -f $linux_plugin && -f $linux_example ]] ||
    fail "no Linux build: $linux_render / $linux_plugin / $linux_example"
  rm -rf "$work"
  mkdir -p "$work" "$win_dir/wineprefix"

  # The host time drives every clock, so both builds see identical frame times.
  export FX_DEMO_CLOCK=1
  export WINEPREFIX=$win_dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$linux_render" info "$linux_plugin" >"$work/info-linux.txt" 2>/dev/null || fail "Linux ffgl-render info failed"
  "$linux_render" info "$linux_example" >"$work/info-example-linux.txt" 2>/dev/null ||
    fail "Linux ffgl-render info failed on the example"
  local entry name args
  for entry in "${render_cases[@]}" "${example_cases[@]}"; do
    name=${entry%%|*}
    read -r -a args <<<"${entry#*|}"
    "$linux_render" render "$(dll_of "$name" "$linux_plugin" "$linux_example")" "${frame_args[@]}" "${args[@]}" \
      --output "$work/$name-linux.rgba" \
      >/dev/null 2>"$work/linux-$name.log" || fail "Linux render ($name) failed: $(tail -n 5 "$work/linux-$name.log")"
  done

  xvfb-run -a -s '-screen 0 1280x720x24' "${BASH_SOURCE[0]}" wine-session

  without_file_line "$work/info-windows.txt" | grep '^22 parameters$' >/dev/null || fail "the DLL does not report 22 parameters"
  if ! diff <(without_file_line "$work/info-linux.txt") <(without_file_line "$work/info-windows.txt") >"$work/info.diff"; then
    cat "$work/info.diff" >&2
    fail "the DLL's registration record or parameters differ from the Linux build"
  fi
  say "registration record and 22 parameters identical to the Linux build"
  if ! diff <(without_file_line "$work/info-example-linux.txt") <(without_file_line "$work/info-example-windows.txt") \
    >"$work/info-example.diff"; then
    cat "$work/info-example.diff" >&2
    fail "the example DLL's registration record or parameters differ from the Linux build"
  fi
  say "the example written as one file: registration record and parameters identical to the Linux build"

  # Identical blank frames would prove nothing: the frames must show something, and the settings
  # of the second case must change the picture.
  cmp -s "$work/defaults-linux.rgba" "$work/features-linux.rgba" && fail "the parameter settings changed no frame"
  cmp -s "$work/timeslice-linux.rgba" "$work/timeslice-blocks-linux.rgba" && fail "the example's settings changed no frame"
  local max count total lit worst=0
  for entry in "${render_cases[@]}" "${example_cases[@]}"; do
    name=${entry%%|*}
    read -r max count total lit < <(compare_frames "$work/$name-linux.rgba" "$work/$name-windows.rgba")
    ((lit > total / 50)) || fail "frames '$name' are (nearly) empty"
    say "frames '$name' (6 at 128x72): largest difference $max/255, $count of $total bytes differ"
    if ((max > worst)); then worst=$max; fi
  done
  ((worst <= tolerance)) || fail "Windows and Linux frames differ by up to $worst/255 (tolerance $tolerance)"
}

case "${1:-all}" in
  build) step_build ;;
  dll) step_dll ;;
  wine) step_wine ;;
  wine-session) wine_session ;;
  all)
    step_build
    step_dll
    step_wine
    ;;
  *)
    sed -n '2,20p' "${BASH_SOURCE[0]}" >&2
    exit 2
    ;;
esac
