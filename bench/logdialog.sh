#!/usr/bin/env bash
# Install log: time per added line over 20,000 lines, with the window closed and open,
# against Qt's plain model and list view in the same run. Flat means the last blocks cost about what the
# first ones did.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_logdialog -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The log lines of the run go to a throw-away folder.
for mode in closed open; do
    XDG_DATA_HOME="$work" QT_QPA_PLATFORM=offscreen "$build/bench/vybench_logdialog" "$mode" | grep -v "^block"
done
