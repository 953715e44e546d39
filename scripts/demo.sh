#!/usr/bin/env bash
# Builds the plugin and the headless host (Release), then renders the host's built-in clip (a
# walking figure keyed over transparency) through the plugin, the effect on the person with
# "Digital" debris breaking off as it walks:
#   out/zedodovo.mov          ProRes 4444 with alpha
#   out/zedodovo_preview.mp4  H.264 preview over a checkerboard
# Extra arguments go to ffgl-render after the demo's own settings, so they win, e.g.
#   scripts/demo.sh --set Amount=0.6 --set Studio_3D=1 --set "Material=Leaf Paper"
# ZD_BUILD_DIR and ZD_OUT_DIR move the build and output folders (default build/ and out/).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/release-build.sh

# The built-in clip at its own size: 4 s of 1280x720 at 30 fps (under a minute on llvmpipe).
"$build/host/ffgl-render" render "$build/src/RudoZedoDovo.so" \
  --size 1280x720 --fps 30 --duration 4 \
  --set Scope=Person --set Material=Digital --set Debris=0.8 \
  --output "$out/zedodovo.mov" --output "$out/zedodovo_preview.mp4" "$@"

echo
echo "demo: video with alpha  $(cd "$out" && pwd)/zedodovo.mov"
echo "demo: preview           $(cd "$out" && pwd)/zedodovo_preview.mp4"
