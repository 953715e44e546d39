# Sourced by the example plugins' contact-sheet scripts, after release-build.sh.
#   example_sheet TARGET PLUGIN SECONDS SHEET_NAME CELL... -- EXTRA_ARGS...
# builds TARGET, renders the host's built-in clip through PLUGIN for SECONDS per cell, one
# labelled cell per "label|settings" CELL, into $out/SHEET_NAME; EXTRA_ARGS go to ffgl-render sheet.
example_sheet() {
  local target="$1" plugin="$2" seconds="$3" sheet="$4"
  shift 4
  local cell_args=()
  while (($#)) && [[ "$1" != "--" ]]; do
    cell_args+=(--cell "$1")
    shift
  done
  (($#)) && shift

  cmake --build "$build" -j"$(nproc)" --target "$target"
  "$build/host/ffgl-render" sheet "$plugin" --time "$seconds" --output "$out/$sheet" \
    "${cell_args[@]}" "$@"

  echo
  echo "contact sheet: $(cd "$out" && pwd)/$sheet"
}
