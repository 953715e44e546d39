# Sourced by the scripts that render: installs the packages, builds the plugin and ffgl-render
# (Release) and sets $build and $out. ZD_BUILD_DIR and ZD_OUT_DIR move the folders.
build="${ZD_BUILD_DIR:-build}"
out="${ZD_OUT_DIR:-out}"

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target RudoZedoDovo ffgl-render
mkdir -p "$out"
