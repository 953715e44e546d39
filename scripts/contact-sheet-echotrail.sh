#!/usr/bin/env bash
# Builds the EchoTrail example plugin and the headless host (Release), then renders its contact
# sheet: the host's built-in clip (a figure walking across the frame) through the example under
# its own settings, each cell labelled, in one PNG:
#   out/echotrail_sheet.png
# Each cell runs 2 s of the clip, so the echoes and the trail have built up behind the figure.
# Extra arguments go to ffgl-render sheet, e.g. --size 480x270; a --cell replaces the set below
# only if you also edit it. ZD_BUILD_DIR and ZD_OUT_DIR move the build and output folders.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/release-build.sh
cmake --build "$build" -j"$(nproc)" --target RudoEchoTrail

cells=(
  "defaults|"
  "Delay 0.05|Delay=0.05"
  "Delay 0.4|Delay=0.4"
  "Echoes 0 (trail, glow)|Echoes=0"
  "Echoes 1|Echoes=1"
  "Trail 0 (echoes, glow)|Trail=0"
  "Trail 1|Trail=1"
  "Glow 0|Glow=0"
  "Glow 1|Glow=1"
  "Tint 0.05|Tint=0.05"
  "Mix 0.5|Mix=0.5"
  "Render_Scale 50%|Render_Scale=50%"
)
cell_args=()
for cell in "${cells[@]}"; do
  cell_args+=(--cell "$cell")
done

"$build/host/ffgl-render" sheet "$build/examples/echotrail/RudoEchoTrail.so" --time 2 \
  --output "$out/echotrail_sheet.png" "${cell_args[@]}" "$@"

echo
echo "contact sheet: $(cd "$out" && pwd)/echotrail_sheet.png"
