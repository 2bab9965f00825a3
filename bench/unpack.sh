#!/usr/bin/env bash
# Peak memory of unpacking an animation archive (/usr/bin/time -v around vybench_unpack,
# a Release build of the launcher's unpacking alone), against the same program started
# without unpacking: the demo CDN's animation (100 frames of 1280x760) and a lying
# archive whose frame claims 1,000 bytes in both headers and inflates to 1 GiB. Aim:
# the unpacking's peak stays within a few MiB of the largest entry.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_ARCHIVE (the demo archive; default the one the test build made under
# build-test/bin/democdn-content, else one drawn here with ImageMagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
source "$root/bench/common.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_unpack -j3 >/dev/null
program="$build/bench/vybench_unpack"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

demo=${VY_BENCH_ARCHIVE:-$(find "$root/build-test/bin/democdn-content" -path '*launcher/animate/*.zip' 2>/dev/null | head -1)}
if [ -z "$demo" ]; then
    python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import launcher_index; print(launcher_index.build_archive(sys.argv[2]))" \
        "$root/tools/democdn" "$work/www" >/dev/null
    demo=$(find "$work/www" -name '*.zip' | head -1)
fi
frames=$(python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import launcher_index as l; print(l.FRAME_RATE * l.DURATION)" \
    "$root/tools/democdn")

# The lying archive: a slogan, and home_1.jpg of 1 GiB of zeros whose sizes in the
# local header and the central directory are then set to 1,000.
python3 - "$work/lying.zip" <<'PY'
import struct, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("slogan.png", b"slogan")
    with z.open("home_1.jpg", "w") as entry:
        piece = bytes(1 << 20)
        for _ in range(1024):
            entry.write(piece)
data = bytearray(open(path, "rb").read())
with zipfile.ZipFile(path) as z:
    info = z.getinfo("home_1.jpg")
struct.pack_into("<I", data, info.header_offset + 22, 1000)
offset = data.find(b"PK\x01\x02")
while offset >= 0:
    name_length = struct.unpack_from("<H", data, offset + 28)[0]
    if data[offset + 46:offset + 46 + name_length] == b"home_1.jpg":
        struct.pack_into("<I", data, offset + 24, 1000)
    offset = data.find(b"PK\x01\x02", offset + 4)
open(path, "wb").write(data)
PY

run_measured "$program" baseline
baseline=$(cat "$work/peak_kib")
for case in "demo $demo $frames" "lying $work/lying.zip 1"; do
    set -- $case
    rm -rf "$work/frames"
    run_measured "$program" "$2" "$work/frames" "$3" | tee "$work/out"
    peak=$(cat "$work/peak_kib")
    largest=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "largest_file_bytes") print $(i + 1) }' "$work/out")
    echo "$1: archive $(stat -c %s "$2") bytes, largest file written $largest bytes;" \
         "peak $peak KiB, baseline $baseline KiB, unpacking's own $((peak - baseline)) KiB"
done
