#!/usr/bin/env bash
# Start-up: from process start to the main window's first frame, the launcher against a
# bare Qt window of ours (bench/startup), both started the same way under Xvfb on the
# real xcb platform, as a ratio (aim: at most 1.5x); and the launcher's idle CPU (CPU
# seconds per wall second once started, animation off). The launcher's hosts point at a
# closed port on 127.0.0.1: nothing leaves the machine.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_ROUNDS (default 5), VY_BENCH_IDLE_SECONDS (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${VY_BENCH_ROUNDS:-5}
idle=${VY_BENCH_IDLE_SECONDS:-10}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target VYLauncher vybench_bare_window -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" \
    python3 "$root/bench/startup/measure.py" "$build/bin" "$build/bench/vybench_bare_window" \
    "$rounds" "$idle" "$work"
