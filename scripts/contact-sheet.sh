#!/usr/bin/env bash
# Builds the plugin and the headless host (Release), then renders a contact sheet: the host's
# built-in clip through the plugin under a built-in set of settings, each cell labelled, in one
# PNG:
#   out/contact_sheet.png
# Extra arguments go to ffgl-render sheet, e.g.
#   scripts/contact-sheet.sh --size 480x270 --columns 3 --cell "Loud|Amount=1,Block=0.15"
# ZD_BUILD_DIR and ZD_OUT_DIR move the build and output folders (default build/ and out/).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/release-build.sh

"$build/host/ffgl-render" sheet "$build/src/RudoZedoDovo.so" --output "$out/contact_sheet.png" "$@"

echo
echo "contact sheet: $(cd "$out" && pwd)/contact_sheet.png"
