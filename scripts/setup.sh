#!/usr/bin/env bash
# Installs everything the project needs from Debian's packages. Idempotent.
#   scripts/setup.sh               Linux build, tests, renderer and its live window (GLFW, Dear
#                                  ImGui; Xvfb for the window's tests)
#   scripts/setup.sh --windows     also the MinGW cross build and Wine
#   scripts/setup.sh --sanitizers  also clang and its sanitizer and libFuzzer runtimes
# (the two may be given together)
set -euo pipefail

linux_pkgs=(
  build-essential cmake pkg-config git
  libglew-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgl-dev libopengl-dev
  libgtest-dev libgmock-dev
  glslang-tools ffmpeg nlohmann-json3-dev
  libglfw3-dev libimgui-dev xvfb xauth
)
windows_pkgs=(g++-mingw-w64-x86-64 wine wine64 xvfb xauth dpkg-dev)
sanitizer_pkgs=(clang-14 libclang-rt-14-dev)

want=("${linux_pkgs[@]}")
for arg in "$@"; do
  case "$arg" in
    --windows) want+=("${windows_pkgs[@]}") ;;
    --sanitizers) want+=("${sanitizer_pkgs[@]}") ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: packages ready" >&2
