#!/usr/bin/env bash
# Peak memory and wall time of unpacking an animation archive (/usr/bin/time -v around
# vybench_unpack, a Release build of the launcher's unpacking alone), against the same
# program started without unpacking: the demo CDN's animation (100 frames of 1280x760),
# a lying archive whose frame claims 1,000 bytes in both headers and inflates to 1 GiB,
# a padded one (8 MB) whose first entry, "junk.bin", not taken, is 8 GiB of zeros
# with its sizes after its body, and an overlapping one (8.6 MB) whose slogan and 1,800
# frames all run through one 8 MiB region of empty deflate blocks. Aims: the unpacking's
# peak stays within a few MiB of the largest entry, the padded archive takes no longer
# than the demo's, and the overlapping one is refused within a second.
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

demo=${VY_BENCH_ARCHIVE:-$(find "$root/build-test/bin/democdn-content" -path '*launcher/animate/*.zip' 2>/dev/null | head -1 || true)}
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

# The padded archive, written byte by byte: the 8 GiB of zeros as one deflate block of
# copies of 258 bytes at distance 1 (two bits each), sizes in zip64 fields.
python3 - "$work/padded.zip" <<'PY'
import struct, sys, zlib

def deflated_zeros(size):
    bits, count = 0, 0
    out = bytearray()
    def field(value, n):
        nonlocal bits, count
        bits |= value << count
        count += n
        while count >= 8:
            out.append(bits & 0xff)
            bits >>= 8
            count -= 8
    def code(value, n):  # Huffman codes go highest bit first
        field(int(format(value, "0%db" % n)[::-1], 2), n)
    field(1, 1); field(2, 2); field(285 + 1 - 257, 5); field(0, 5)
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1]
    field(len(order) - 4, 4)
    for symbol in order:
        field(1 if symbol == 18 else 2 if symbol in (1, 2) else 0, 3)
    for length in ("two", 138, 117, "two", 28, "one", "one"):
        if length == "two":
            code(3, 2)
        elif length == "one":
            code(2, 2)
        else:
            code(0, 1); field(length - 11, 7)
    code(2, 2)  # a literal zero, then the copies
    copies, rest = divmod(size - 1, 258)
    zero_bits = 2 * copies
    while zero_bits and count:
        field(0, 1); zero_bits -= 1
    out += bytes(zero_bits // 8)
    field(0, zero_bits % 8)
    for _ in range(rest):
        code(2, 2)
    code(3, 2)
    if count:
        out.append(bits & 0xff)
    return bytes(out)

def zero_crc(size):
    crc, piece = 0, bytes(1 << 24)
    for _ in range(size >> 24):
        crc = zlib.crc32(piece, crc)
    return zlib.crc32(bytes(size & ((1 << 24) - 1)), crc)

entries = [("junk.bin", 8 << 30, None), ("slogan.png", None, b"slogan"), ("home_1.jpg", None, b"frame 1")]
out, central = bytearray(), bytearray()
for name, zeros, data in entries:
    offset, raw = len(out), name.encode()
    if zeros:
        body, crc, size = deflated_zeros(zeros), zero_crc(zeros), zeros
        out += struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 8, 8, 0, 33, 0, 0, 0, len(raw), 20) + raw
        out += struct.pack("<HHQQ", 1, 16, 0, 0) + body
        out += struct.pack("<IIQQ", 0x08074b50, crc, len(body), size)
        extra = struct.pack("<HHQQ", 1, 16, size, len(body))
        fields = (45, 8, 8, 0, 33, crc, 0xffffffff, 0xffffffff)
    else:
        body, crc, size = zlib.compress(data)[2:-4], zlib.crc32(data), len(data)
        out += struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0, 33, crc, len(body), size, len(raw), 0) + raw + body
        extra = b""
        fields = (20, 0, 8, 0, 33, crc, len(body), size)
    central += struct.pack("<IH", 0x02014b50, (3 << 8) | fields[0]) + struct.pack("<HHHHHIII", *fields)
    central += struct.pack("<HHHHHII", len(raw), len(extra), 0, 0, 0, 0o100644 << 16, offset) + raw + extra
out += central + struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
open(sys.argv[1], "wb").write(out)
PY

# The overlapping archive: each entry's body quotes the local headers after it in stored
# blocks, then runs through the shared region of empty blocks with the fixed codes (10
# bits each, four in 5 bytes); every entry's headers claim its true sizes and CRC.
python3 - "$work/overlapping.zip" <<'PY'
import struct, sys, zlib
names = ["slogan.png"] + ["home_%d.jpg" % n for n in range(1, 1801)]
region = b"\x02\x08\x20\x80\x00" * (8 * 1024 * 1024 // 5) + b"\x03\x00"
headers, claims, quoted, body = [], [], b"", len(region)
for name in reversed(names):
    raw = name.encode()
    crc = zlib.crc32(quoted)
    header = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0, 33, crc, body, len(quoted), len(raw), 0) + raw
    headers.insert(0, header)
    claims.insert(0, (crc, body, len(quoted)))
    quoted = header + quoted
    body += 5 + len(header)
out, central = bytearray(), bytearray()
for n, name in enumerate(names):
    raw = name.encode()
    crc, size, inflated = claims[n]
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, (3 << 8) | 20, 20, 0, 8, 0, 33, crc, size, inflated,
                           len(raw), 0, 0, 0, 0, 0o100644 << 16, len(out)) + raw
    out += headers[n]
    if n + 1 < len(names):
        length = len(headers[n + 1])
        out += struct.pack("<BHH", 0, length, length ^ 0xffff)
out += region
out += central + struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(names), len(names), len(central), len(out), 0)
open(sys.argv[1], "wb").write(out)
PY

run_measured "$program" baseline
baseline=$(cat "$work/peak_kib")
for case in "demo $demo $frames" "lying $work/lying.zip 1" "padded $work/padded.zip 1" \
            "overlapping $work/overlapping.zip 1800"; do
    set -- $case
    rm -rf "$work/frames"
    run_measured "$program" "$2" "$work/frames" "$3" | tee "$work/out"
    peak=$(cat "$work/peak_kib")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt" 2>/dev/null || true)
    largest=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "largest_file_bytes") print $(i + 1) }' "$work/out")
    echo "$1: archive $(stat -c %s "$2") bytes, largest file written $largest bytes;" \
         "peak $peak KiB, baseline $baseline KiB, unpacking's own $((peak - baseline)) KiB; wall ${wall:-?}"
done
