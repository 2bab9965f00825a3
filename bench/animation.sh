#!/usr/bin/env bash
# Animated background: plays 1280x760 frames at 25 and 30 fps for 20 s each, the
# straightforward way (load each frame file at every repaint, clip the window painter)
# and ours (next frame decoded and rounded on a worker), and prints the CPU time of the
# process per second of animation and the longest GUI-thread time of one frame, with
# ours as a ratio of the straightforward way. Aim: no frame over 16 ms.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_SECONDS (default 20), QT_QPA_PLATFORM (default offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
seconds=${VY_BENCH_SECONDS:-20}
source "$root/bench/common.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_animation -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames="$work/frames"
mkdir -p "$frames"
# The demo CDN's drawing: 120 frames cover 4 s at 30 fps (and 100 of them at 25 fps).
python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import launcher_index; launcher_index.draw_animation(sys.argv[2], 120)" \
    "$root/tools/democdn" "$frames"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for fps in 25 30; do
    for mode in part ours; do
        XDG_DATA_HOME="$work" "$build/bench/vybench_animation" "$frames" "$fps" "$seconds" "$mode" | tee "$work/$mode.$fps"
    done
    part_cpu=$(awk '/^result/ { print $4 }' "$work/part.$fps")
    ours_cpu=$(awk '/^result/ { print $4 }' "$work/ours.$fps")
    part_max=$(awk '/^result/ { print $5 }' "$work/part.$fps")
    ours_max=$(awk '/^result/ { print $5 }' "$work/ours.$fps")
    echo "fps $fps: cpu ratio ours/part $(calc "$ours_cpu / $part_cpu"), longest frame ours ${ours_max} ms, part ${part_max} ms (ratio $(calc "$ours_max / $part_max"))"
done
