#!/usr/bin/env bash
# The launcher pointed at a demo CDN that answers every file download (banner pictures,
# strip icons and QR codes, the animation archive, installers, game files) with a body
# that never ends, while its documents are the demo's own: for VY_BENCH_SECONDS (default
# 60) under Xvfb it prints the disk use of the launcher's folders (peak and final), its
# resident memory (at 10 s, 30 s, the end, and the peak) and how long its window's
# thread takes to answer a second start's activation (median and worst). With every
# transfer held to its size or cap, disk use stays under the caps and memory is flat.
#   bench/endless.sh [--normal PREFIX]...   paths served as they are (e.g. /cdn/launcher/animate/)
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_SECONDS. Nothing leaves the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
seconds=${VY_BENCH_SECONDS:-60}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target VYLauncher -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
bash "$root/tools/democdn/democdn.sh" generate --small --out "$work/democdn" >/dev/null
xvfb-run -a -s "-screen 0 1920x1080x24" \
    python3 "$root/bench/endless/measure.py" "$build/bin" "$work/democdn" "$seconds" "$work" "$@"
