#!/usr/bin/env bash
# Animated background: plays 1280x760 frames at 25 and 30 fps for 20 s each, the
# straightforward way (load each frame file at every repaint, clip the window painter)
# and ours (VYAnimateBgPlayer: frames decoded and cut on a worker, three ahead), in a
# window on the real xcb platform under Xvfb, and prints per frame what the GUI thread
# spent: its CPU time (which another program's load hardly changes), and the wall time
# of its longest event split into running, waiting for a CPU and blocked. Ours is given
# as a ratio of the straightforward way. Aim: no frame takes the GUI thread over 16 ms.
# First it times each step of one frame on its own (decode, conversion, corners, draws,
# flush).
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_SECONDS (default 20), QT_QPA_PLATFORM=offscreen to run without an X server.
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

export XDG_DATA_HOME="$work"
program="$build/bench/vybench_animation"
if [ "${QT_QPA_PLATFORM:-xcb}" = offscreen ]; then
    display() { "$@"; }
else
    display() { xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; }
fi

display "$program" "$frames" steps
for fps in 25 30; do
    for mode in reload ours; do
        display "$program" "$frames" "$fps" "$seconds" "$mode" | tee "$work/$mode.$fps"
    done
    field() { awk -v n="$2" '/^result/ { print $n }' "$work/$1.$fps"; }
    echo "fps $fps, ours / reload: process cpu $(calc "$(field ours 4) / $(field reload 4)")," \
         "GUI-thread cpu $(calc "$(field ours 9) / $(field reload 9)");" \
         "longest GUI cpu of a frame: ours $(field ours 5) ms, reload $(field reload 5) ms" \
         "(ratio $(calc "$(field ours 5) / $(field reload 5)"); aim 16 ms);" \
         "longest GUI event wall: ours $(field ours 6) ms (blocked $(field ours 11) ms), reload $(field reload 6) ms"
done
