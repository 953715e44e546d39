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
source scripts/lib/example-sheet.sh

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

example_sheet RudoEchoTrail "$build/examples/echotrail/RudoEchoTrail.so" 2 echotrail_sheet.png "${cells[@]}" -- "$@"
