#!/usr/bin/env bash
# The launcher's scan of a game tree against md5sum on the same tree, in the same run,
# both from a warm page cache: a generated tree of about 10,000 files and 2 GiB, hashed
# whole by `find | xargs -P4 md5sum` (the reference) and scanned by the launcher's
# check thread with its four workers, once in repair mode (full MD5 of every file) and
# once sampled (sampled hash). The cached check lists are off there, so every file is
# hashed. Then, with the lists on, a first scan writes them and twelve more scans in a
# row (each a new process, as the launcher started again) read and rewrite them: the
# lists must not grow from run to run, so the median of the last five runs is at most
# 1.2 times the median of the first five (one run against one run is too noisy).
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_DATA_DIR (where the temporary folder is made, default $TMPDIR or /tmp),
# VY_BENCH_ROUNDS (runs of each, best taken, default 3), VY_BENCH_SAMPLE_NUM (default 10)
# and VY_BENCH_SAMPLE_BLOCK (sampleBlockMaxSize, default 4096).
set -euo pipefail
source "$(dirname "$0")/common.sh"
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${VY_BENCH_ROUNDS:-3}
sample_num=${VY_BENCH_SAMPLE_NUM:-10}
sample_block=${VY_BENCH_SAMPLE_BLOCK:-4096}
file_count=10000
total_bytes=$((2 * 1024 * 1024 * 1024))

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_scan -j3 >/dev/null
program="$build/bench/vybench_scan"

work=$(mktemp -d "${VY_BENCH_DATA_DIR:-${TMPDIR:-/tmp}}/vy-bench-scan.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/games/Install"
mkdir -p "$tree"

# File sizes spread log-uniformly over three decades (about 1.5 KB to 1.5 MB), scaled
# to the total; contents are slices of one random block, each file with its own header.
python3 - "$tree" "$file_count" "$total_bytes" <<'PY'
import math, os, random, sys
tree, count, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20240601)
weights = [math.exp(rng.random() * math.log(1000.0)) for _ in range(count)]
scale = total / sum(weights)
sizes = [max(1, int(w * scale)) for w in weights]
sizes[-1] += total - sum(sizes)
block = os.urandom(4 * 1024 * 1024)
for i, size in enumerate(sizes):
    folder = os.path.join(tree, "Data%02d" % (i % 40), "Sub%d" % (i % 7))
    os.makedirs(folder, exist_ok=True)
    header = ("file %d\n" % i).encode()
    offset = (i * 7919) % len(block)
    with open(os.path.join(folder, "f%05d.pak" % i), "wb") as out:
        out.write(header[:size])
        left = size - min(size, len(header))
        while left > 0:
            chunk = block[offset:offset + left]
            out.write(chunk)
            left -= len(chunk)
            offset = 0
PY

# Warm the page cache so that every run reads the same cached pages.
find "$tree" -type f -print0 | xargs -0 cat >/dev/null
find "$tree" -type f -print0 | xargs -0 cat >/dev/null

field() { awk -v key="$1" '$1 == key { print $2 }' <<<"$2"; }

reference() {
    find "$tree" -type f -print0 | xargs -0 -P4 -n 64 md5sum >"$work/md5.txt"
}

reference
"$program" list "$tree" "$work/md5.txt" "$sample_num" "$sample_block" "$work/files.json" >/dev/null
files=$(wc -l <"$work/md5.txt")
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')

scan() {
    local mode=$1 start output elapsed
    # The lists runs keep the folder, and with it the check lists of the run before.
    if [ "$mode" != lists ]; then rm -rf "$work/run"; fi
    start=$(now)
    output=$("$program" scan "$mode" "$tree" "$work/files.json" "$work/run")
    elapsed=$(calc "$(now) - $start")
    if [ "$(field queued "$output")" != 0 ] || [ "$(field present_bytes "$output")" != "$bytes" ]; then
        echo "$mode scan did not find the tree complete:" >&2
        echo "$output" >&2
        exit 1
    fi
    echo "$elapsed $(field seconds "$output") $(field hashed "$output")"
}

best_ref="" best_repair="" best_repair_in="" best_sampled="" best_sampled_in=""
for ((round = 1; round <= rounds; ++round)); do
    start=$(now)
    reference
    t_ref=$(calc "$(now) - $start")
    repair_result=$(scan repair)
    sampled_result=$(scan sampled)
    read -r t_repair in_repair hashed_repair <<<"$repair_result"
    read -r t_sampled in_sampled hashed_sampled <<<"$sampled_result"
    printf 'round %d: md5sum -P4 %.3f s, repair scan %.3f s (%.3f s inside), sampled scan %.3f s (%.3f s inside)\n' \
        "$round" "$t_ref" "$t_repair" "$in_repair" "$t_sampled" "$in_sampled"
    if [ -z "$best_ref" ] || less_than "$t_ref" "$best_ref"; then best_ref=$t_ref; fi
    if [ -z "$best_repair" ] || less_than "$t_repair" "$best_repair"; then best_repair=$t_repair; fi
    if [ -z "$best_repair_in" ] || less_than "$in_repair" "$best_repair_in"; then best_repair_in=$in_repair; fi
    if [ -z "$best_sampled" ] || less_than "$t_sampled" "$best_sampled"; then best_sampled=$t_sampled; fi
    if [ -z "$best_sampled_in" ] || less_than "$in_sampled" "$best_sampled_in"; then best_sampled_in=$in_sampled; fi
done

mib=$(calc "$bytes / 1048576")
printf 'tree: %d files, %.1f MiB; sampling: sampleNum %s, sampleBlockMaxSize %s\n' "$files" "$mib" "$sample_num" "$sample_block"
printf 'files hashed per scan: repair %s, sampled %s (every file complete, none queued)\n' "$hashed_repair" "$hashed_sampled"
printf 'md5sum -P4:    best %.3f s, %.1f MiB/s\n' "$best_ref" "$(calc "$mib / $best_ref")"
printf 'repair scan:   best %.3f s whole process (%.3f s scan), %.1f MiB/s\n' "$best_repair" "$best_repair_in" \
    "$(calc "$mib / $best_repair")"
printf 'sampled scan:  best %.3f s whole process (%.3f s scan)\n' "$best_sampled" "$best_sampled_in"
printf 'ratio repair/reference (throughput, whole process): %.3f\n' "$(calc "$best_ref / $best_repair")"
printf 'ratio sampled/reference (throughput, whole process): %.3f\n' "$(calc "$best_ref / $best_sampled")"
printf 'sampled speed-up over repair: %.1fx\n' "$(calc "$best_repair / $best_sampled")"

# Cached check lists on: one scan to write them, then twelve timed runs that use them.
list_runs=12
end_runs=5
rm -rf "$work/run"
scan lists >/dev/null
list_times=()
for ((run = 1; run <= list_runs; ++run)); do
    read -r t_lists in_lists hashed_lists <<<"$(scan lists)"
    list_times+=("$t_lists")
    printf 'check lists run %d: %.3f s whole process (%.3f s scan), %s files hashed\n' \
        "$run" "$t_lists" "$in_lists" "$hashed_lists"
done
list_entries=$(python3 - "$work/run/app/vy_game_cache/vy_check_list" <<'PY'
import glob, json, os, sys
print(sum(len(json.load(open(path))["resources"])
          for path in glob.glob(os.path.join(sys.argv[1], "*_vy_hash_check_list_cached.json"))))
PY
)
first_median=$(median "${list_times[@]:0:end_runs}")
last_median=$(median "${list_times[@]: -end_runs}")
lists_ratio=$(calc "$last_median / $first_median")
printf 'check list entries after %d runs: %s (files: %s)\n' "$list_runs" "$list_entries" "$files"
printf 'median of the first %d runs with check lists %.3f s, of the last %d %.3f s\n' \
    "$end_runs" "$first_median" "$end_runs" "$last_median"
printf 'ratio last/first median with check lists: %.3f (limit 1.2)\n' "$lists_ratio"
if less_than 1.2 "$lists_ratio"; then
    echo "the last runs with check lists take more than 1.2 times the first" >&2
    exit 1
fi
