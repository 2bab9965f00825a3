#!/usr/bin/env bash
# Whole-file MD5 throughput of the launcher against md5sum on the same 1 GiB file,
# both read from a warm page cache in the same run.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_DATA_DIR (where the 1 GiB file is made, default a temporary folder),
# VY_BENCH_ROUNDS (runs of each, best taken, default 5).
set -euo pipefail
source "$(dirname "$0")/common.sh"
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${VY_BENCH_ROUNDS:-5}
size=$((1024 * 1024 * 1024))

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_md5 -j3 >/dev/null
program="$build/bench/vybench_md5"

data_dir=$(mktemp -d "${VY_BENCH_DATA_DIR:-${TMPDIR:-/tmp}}/vy-bench-md5.XXXXXX")
trap 'rm -rf "$data_dir"' EXIT
file="$data_dir/data.bin"
head -c "$size" /dev/urandom >"$file"

# Warm the page cache so that both read the same cached pages.
cat "$file" >/dev/null
cat "$file" >/dev/null


best_ours=""
best_theirs=""
ours_output=""
for ((round = 1; round <= rounds; ++round)); do
    start=$(now)
    theirs_digest=$(md5sum "$file" | cut -d' ' -f1)
    t_theirs=$(calc "$(now) - $start")

    start=$(now)
    ours_output=$("$program" "$file")
    t_ours=$(calc "$(now) - $start")
    ours_digest=$(awk '$1 == "md5" { print $2 }' <<<"$ours_output")

    if [ "$ours_digest" != "$theirs_digest" ]; then
        echo "digest mismatch: ours $ours_digest, md5sum $theirs_digest" >&2
        exit 1
    fi
    printf 'round %d: md5sum %.3f s, ours %.3f s\n' "$round" "$t_theirs" "$t_ours"
    if [ -z "$best_theirs" ] || less_than "$t_theirs" "$best_theirs"; then best_theirs=$t_theirs; fi
    if [ -z "$best_ours" ] || less_than "$t_ours" "$best_ours"; then best_ours=$t_ours; fi
done

mib=$((size / 1024 / 1024))
peak_kib=$(awk '$1 == "peak_rss_kib" { print $2 }' <<<"$ours_output")
before_kib=$(awk '$1 == "peak_rss_before_kib" { print $2 }' <<<"$ours_output")
printf 'file: %d MiB, digest %s (equal to md5sum)\n' "$mib" "$ours_digest"
printf 'md5sum:  best %.3f s, %.1f MiB/s\n' "$best_theirs" "$(calc "$mib / $best_theirs")"
printf 'fileMd5: best %.3f s, %.1f MiB/s\n' "$best_ours" "$(calc "$mib / $best_ours")"
printf 'ratio (ours/md5sum throughput): %.3f\n' "$(calc "$best_theirs / $best_ours")"
printf 'our peak memory: %d KiB (%d KiB before hashing)\n' "$peak_kib" "$before_kib"
