#!/usr/bin/env bash
# Builds a static GLEW 2.2 for the MinGW-w64 cross build from Debian's glew source package
# (Debian ships no MinGW GLEW binary). Idempotent: does nothing when the library exists.
#   scripts/build-glew-mingw.sh [DEST]   (DEST defaults to build-win/_deps under the repository)
# Result: DEST/glew/include/GL/{glew,wglew}.h and DEST/glew/lib/libglew32s.a
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=$(mkdir -p "${1:-$repo/build-win/_deps}" && cd "${1:-$repo/build-win/_deps}" && pwd)
out="$dest/glew"
lib="$out/lib/libglew32s.a"
cc=${ZD_MINGW_CC:-x86_64-w64-mingw32-gcc}

if [[ -f "$lib" && -f "$out/include/GL/glew.h" ]]; then
  exit 0
fi

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"

ensure_source_repository() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  echo "build-glew-mingw: adding the bookworm main source repository" >&2
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main" |
    $SUDO tee /etc/apt/sources.list.d/zd-debian-src.list >/dev/null
  $SUDO apt-get update -qq
}

work="$dest/glew-src"
fetch_source() {
  if ! compgen -G "$work/glew-*/src/glew.c" >/dev/null; then
    dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q "install ok installed" ||
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
    ensure_source_repository
    mkdir -p "$work"
    (cd "$work" && apt-get source -qq -o APT::Sandbox::User=root glew >/dev/null)
  fi
}

fetch_source
glew_c=$(compgen -G "$work/glew-*/src/glew.c" | head -n1)
src=$(dirname "$(dirname "$glew_c")")
echo "build-glew-mingw: compiling $src/src/glew.c" >&2
mkdir -p "$out/lib" "$out/include/GL"
"$cc" -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$src/include" -c "$src/src/glew.c" -o "$out/lib/glew.o"
rm -f "$lib.tmp"
x86_64-w64-mingw32-ar rcs "$lib.tmp" "$out/lib/glew.o"
cp "$src"/include/GL/glew.h "$src"/include/GL/wglew.h "$out/include/GL/"
mv "$lib.tmp" "$lib"
rm -f "$out/lib/glew.o"
echo "build-glew-mingw: $lib" >&2
