#!/usr/bin/env bash
# Builds TimeSlice, the example written as one file (examples/timeslice/timeslice.glsl), and the
# headless host (Release), then renders its contact sheet: the host's built-in clip (a figure
# walking across the frame) through the effect under its own settings, each cell labelled, in one
# PNG:
#   out/timeslice_sheet.png
# Each cell runs 1.5 s of the clip, so the remembered frames lag behind the walking figure.
# Extra arguments go to ffgl-render sheet, e.g. --size 480x270. ZD_BUILD_DIR and ZD_OUT_DIR move
# the build and output folders.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/release-build.sh
source scripts/lib/example-sheet.sh

cells=(
  "defaults (Channels)|"
  "Channels, Depth 4|Depth=4"
  "Channels, Delay 0.3|Delay=0.3"
  "Bands|Mode=Bands"
  "Bands 4, Depth 4|Mode=Bands,Bands=4,Depth=4"
  "Blocks|Mode=Blocks"
  "Blocks 30, Delay 0.05|Mode=Blocks,Bands=30,Delay=0.05"
  "Mix 0.5|Mix=0.5"
  "Studio_3D 1, Person|Studio_3D=1,Scope=Person"
  "Motion|Motion_Mode=Motion,Mode=Bands"
  "Inertia 2|Inertia=2,Mode=Blocks"
  "Sparks debris|Material=Auto,Debris=1,Scope=Person"
)

example_sheet RudoTimeSlice "$build/examples/timeslice/RudoTimeSlice.so" 1.5 timeslice_sheet.png "${cells[@]}" -- "$@"
