#!/usr/bin/env bash
# Top-bar strips: builds the issue-tracking and the social strip, 20 entries each (20
# icons, 20 buttons, 20 QR codes, every one a PNG of its own), in the top bar on the
# real xcb platform under Xvfb, and prints the GUI thread's longest stall meanwhile
# (the longest gap of a 1-ms timer) with the GUI CPU in it, and the time until both rows
# stand. Three sets of pictures: as large as they are shown (28 px icons, 128 px QR
# codes: the reference), at the strips' limit (1024 px a side) and at the banners'
# limit (4096 px a side, which the strips refuse unread). The stalls are medians over
# VY_BENCH_ROUNDS rounds (default 3), given as ratios of the reference. Aim: under 50 ms.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_ROUNDS, QT_QPA_PLATFORM=offscreen to run without an X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${VY_BENCH_ROUNDS:-3}
source "$root/bench/common.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_strips -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program="$build/bench/vybench_strips"
# The widgets take their faces from the font folder beside the program, as the launcher's do.
ln -sfn ../bin/font "$build/bench/font"
if [ "${QT_QPA_PLATFORM:-xcb}" = offscreen ]; then
    display() { "$@"; }
else
    display() { xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; }
fi

# Runs one set of pictures $rounds times, each in a fresh image cache; prints its lines.
run_set() {
    local name=$1 icon=$2 qr=$3 round
    for round in $(seq "$rounds"); do
        rm -rf "$work/data"
        XDG_DATA_HOME="$work/data" display "$program" "$icon" "$qr" | tee -a "$work/$name"
    done
}
# The median of field $2 of the result lines of set $1.
median() { awk -v n="$2" '/^result/ { print $n }' "$work/$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

run_set small 28 128
run_set limit 1024 1024
run_set banner 4096 4096
for set in small limit banner; do
    echo "$set: build $(median "$set" 4) ms, longest GUI stall $(median "$set" 5) ms" \
         "(GUI cpu in it $(median "$set" 6) ms), ratio to small $(calc "$(median "$set" 5) / $(median small 5)")," \
         "pictures shown $(median "$set" 8) of 60"
done
echo "aim: longest GUI stall under 50 ms"
