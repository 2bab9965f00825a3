#!/usr/bin/env bash
# A whole game installation through the launcher's engine against aria2c, in the same
# run: the demo game of tools/democdn (about 200 files, 1 GiB) served by nginx on
# 127.0.0.1 with its two CDN addresses (/cdn-slow/ throttled, /cdn-fast/), installed
# by vybench_install (configuration, scan of the empty install folder, CDN trial with
# the engine's own 3 s per CDN, four download threads with an MD5 check of every file,
# move into the install folder), and fetched by `aria2c -j4` from the same /cdn-fast/
# addresses, once as a plain fetch and once with each file's MD5 to check as well.
# All read from a warm page cache; each round starts from empty folders; the best round
# of each counts. Then the engine installs a game of as many files and a quarter of the
# bytes once, for its memory: the peak should not grow with the game.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_DATA_DIR (where the temporary folder is made, default $TMPDIR or /tmp),
# VY_BENCH_ROUNDS (installs by each, best taken, default 3).
set -euo pipefail
source "$(dirname "$0")/common.sh"
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${VY_BENCH_ROUNDS:-3}
democdn="$root/tools/democdn/democdn.sh"

if ! command -v aria2c >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends aria2 >/dev/null
fi
for tool in aria2c python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is needed (scripts/install-deps.sh)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_install democdn_hlx -j3 >/dev/null
program="$build/bench/vybench_install"

work=$(mktemp -d "${VY_BENCH_DATA_DIR:-${TMPDIR:-/tmp}}/vy-bench-install.XXXXXX")
# nginx's workers may run as another user: they must be able to reach the game.
chmod 755 "$work"
cdn="$work/cdn"
cleanup() {
    for served in "$cdn" "$work/cdn-quarter"; do
        if [ -f "$served/server.state" ]; then
            bash "$democdn" stop --out "$served" >/dev/null 2>&1 || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

bash "$democdn" generate --out "$cdn" --hlx "$build/bin/democdn/HLX.exe" >/dev/null
bash "$democdn" start --out "$cdn" >/dev/null
port=$(sed -n 's/^port=//p' "$cdn/server.state")
origin="http://127.0.0.1:$port"

# aria2c's lists: every file of the game that has bytes, from the address the trial
# picks, into the same relative path; the second list adds each file's MD5 to check.
python3 - "$cdn" "$origin/cdn-fast/" "$work/aria2.txt" "$work/aria2-md5.txt" <<'PY'
import json, os, sys
out, base, plain, checked = sys.argv[1:5]
meta = json.load(open(os.path.join(out, "democdn.json")))
files = json.load(open(os.path.join(out, "www", "cdn", meta["resources"])))
with open(plain, "w") as f, open(checked, "w") as g:
    for entry in files["resource"]:
        if entry["size"] > 0:
            item = "%s%s%s\n  out=%s\n" % (base, meta["resourcesBasePath"], entry["dest"], entry["dest"])
            f.write(item)
            g.write(item + "  checksum=md5=%s\n" % entry["md5"])
PY
res=$(python3 -c 'import json, sys; m = json.load(open(sys.argv[1] + "/democdn.json")); print(sys.argv[1] + "/www/cdn/" + m["resourcesBasePath"])' "$cdn")
files=$(find "$res" -type f | wc -l)
bytes=$(find "$res" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')
find "$res" -type f -print0 | xargs -0 cat >/dev/null

field() { awk -v key="$1" '$1 == key { print $2 }' "$2"; }


fresh() {
    rm -rf "$work/ours" "$work/aria"
    sync
}

ours_round() {
    fresh
    mkdir -p "$work/ours/app"
    cp "$cdn/launcher/VYLauncher.ini" "$work/ours/app/"
    local start
    start=$(now)
    "$program" "$work/ours" >"$work/ours.txt"
    t_ours=$(calc "$(now) - $start")
    if [ "$(field bytes "$work/ours.txt")" != "$bytes" ] || [ "$(field version "$work/ours.txt")" = "" ]; then
        echo "our install is incomplete:" >&2
        cat "$work/ours.txt" >&2
        exit 1
    fi
    case "$(field cdn "$work/ours.txt")" in
        "$origin/cdn-fast/"*) ;;
        *) echo "the CDN trial did not pick the fast CDN" >&2; cat "$work/ours.txt" >&2; exit 1 ;;
    esac
}

# aria2c -j4 over one list; its seconds in $t_aria.
aria_round() {
    local list=$1 start
    fresh
    start=$(now)
    run_measured aria2c -q -j4 --allow-overwrite=true --auto-file-renaming=false \
        --summary-interval=0 --console-log-level=error -d "$work/aria" -i "$list"
    t_aria=$(calc "$(now) - $start")
    aria_peak=$(max "$aria_peak" "$(cat "$work/peak_kib")")
    [ "$(find "$work/aria" -type f | wc -l)" -eq "$(grep -c '^http' "$list")" ] \
        || { echo "aria2c did not fetch every file" >&2; exit 1; }
}

best_aria="" best_aria_md5="" best_total="" best_download="" best_threads="" aria_peak=0 ours_peak=0 ours_before=0
for ((round = 1; round <= rounds; ++round)); do
    aria_round "$work/aria2-md5.txt"
    t_aria_md5=$t_aria
    aria_round "$work/aria2.txt"
    ours_round
    if [ "$round" -eq 1 ]; then
        # Every installed file equals the served one.
        diff -rq "$work/ours/games/Install" "$res" >&2 || { echo "our install differs from the game" >&2; exit 1; }
    fi
    t_download=$(field download_seconds "$work/ours.txt")
    t_trial=$(field trial_seconds "$work/ours.txt")
    t_threads=$(calc "$t_download - $t_trial")
    after_trial=$(calc "$bytes - $(field bytes_at_choice "$work/ours.txt")")
    ours_peak=$(max "$ours_peak" "$(field peak_rss_kib "$work/ours.txt")")
    ours_before=$(max "$ours_before" "$(field rss_before_download_kib "$work/ours.txt")")
    printf 'round %d: aria2c %.3f s (with MD5 checks %.3f s); ours %.3f s whole install (config %.3f, scan %.3f, CDN trial %.3f, download threads %.3f, move %.3f)\n' \
        "$round" "$t_aria" "$t_aria_md5" "$t_ours" "$(field config_seconds "$work/ours.txt")" "$(field scan_seconds "$work/ours.txt")" \
        "$t_trial" "$t_threads" "$(field move_seconds "$work/ours.txt")"
    if [ -z "$best_aria" ] || less_than "$t_aria" "$best_aria"; then best_aria=$t_aria; fi
    if [ -z "$best_aria_md5" ] || less_than "$t_aria_md5" "$best_aria_md5"; then best_aria_md5=$t_aria_md5; fi
    if [ -z "$best_total" ] || less_than "$t_ours" "$best_total"; then best_total=$t_ours; fi
    if [ -z "$best_download" ] || less_than "$t_download" "$best_download"; then best_download=$t_download; fi
    if [ -z "$best_threads" ] || less_than "$t_threads" "$best_threads"; then
        best_threads=$t_threads
        best_threads_bytes=$after_trial
    fi
done

# The same install of a game of the same 200 files in a quarter of the bytes: the
# engine's memory does not grow with the game.
quarter="$work/cdn-quarter"
bash "$democdn" generate --files 200 --size 256M --out "$quarter" --hlx "$build/bin/democdn/HLX.exe" >/dev/null
bash "$democdn" start --out "$quarter" >/dev/null
fresh
mkdir -p "$work/ours/app"
cp "$quarter/launcher/VYLauncher.ini" "$work/ours/app/"
"$program" "$work/ours" >"$work/ours-quarter.txt"
bash "$democdn" stop --out "$quarter" >/dev/null
quarter_mib=$(calc "$(field bytes "$work/ours-quarter.txt") / 1048576")
quarter_peak=$(field peak_rss_kib "$work/ours-quarter.txt")

mib=$(calc "$bytes / 1048576")
printf 'game: %d files, %.1f MiB from nginx on 127.0.0.1 (CDN trial between /cdn-slow/ at 512 KiB/s and /cdn-fast/); best of %d rounds\n' \
    "$files" "$mib" "$rounds"
printf 'aria2c -j4:                      %7.3f s, %7.1f MiB/s, peak memory %d KiB\n' "$best_aria" \
    "$(calc "$mib / $best_aria")" "$aria_peak"
printf 'aria2c -j4 with MD5 checks:      %7.3f s, %7.1f MiB/s\n' "$best_aria_md5" "$(calc "$mib / $best_aria_md5")"
printf 'ours, whole install:             %7.3f s, %7.1f MiB/s (process start to installed game and version record)\n' \
    "$best_total" "$(calc "$mib / $best_total")"
printf 'ours, download (trial+threads):  %7.3f s, %7.1f MiB/s (startDownload to downloadFilesDone)\n' "$best_download" \
    "$(calc "$mib / $best_download")"
printf 'ours, threads after the trial:   %7.3f s, %7.1f MiB/s (%.1f MiB left after the trial)\n' "$best_threads" \
    "$(calc "$best_threads_bytes / 1048576 / $best_threads")" "$(calc "$best_threads_bytes / 1048576")"
printf 'our peak memory: %d KiB for %.0f MiB (%d KiB before the download); %d KiB for %.0f MiB in as many files\n' \
    "$ours_peak" "$mib" "$ours_before" "$quarter_peak" "$quarter_mib"
printf 'ratio (ours/aria2c throughput), whole install against aria2c:                 %.3f (aim: at least 0.9)\n' \
    "$(calc "$best_aria / $best_total")"
printf 'ratio (ours/aria2c throughput), download threads after the trial against aria2c: %.3f\n' \
    "$(calc "($best_threads_bytes / $best_threads) / ($bytes / $best_aria)")"
printf 'ratio (ours/aria2c throughput), whole install against aria2c with MD5 checks:   %.3f\n' \
    "$(calc "$best_aria_md5 / $best_total")"
