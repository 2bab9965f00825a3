#!/usr/bin/env bash
# Download throughput of the launcher's file download client against curl: one 1 GiB
# file served by a throwaway nginx on 127.0.0.1, fetched once by curl and once by
# VYClientDownload with a ranged request, both from a warm page cache in the same run.
# Environment: VY_BENCH_BUILD_DIR (build folder, default build-bench beside the sources),
# VY_BENCH_DATA_DIR (where the temporary folder is made, default $TMPDIR or /tmp),
# VY_BENCH_ROUNDS (downloads by each, best taken, default 3).
set -euo pipefail
source "$(dirname "$0")/common.sh"
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VY_BENCH_BUILD_DIR:-$root/build-bench}
size=$((1024 * 1024 * 1024))
rounds=${VY_BENCH_ROUNDS:-3}

for tool in nginx curl; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
nginx_bin=$(command -v nginx)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVY_SANITIZE=OFF \
      -DVY_BUILD_TESTS=OFF -DVY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target vybench_download -j3 >/dev/null
program="$build/bench/vybench_download"

work=$(mktemp -d "${VY_BENCH_DATA_DIR:-${TMPDIR:-/tmp}}/vy-bench-download.XXXXXX")
nginx_pid=""
cleanup() {
    if [ -n "$nginx_pid" ]; then
        kill -QUIT "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# nginx's workers may run as another user: they must be able to read the file.
chmod 755 "$work"
mkdir -p "$work/www" "$work/temp"
chmod 755 "$work/www"
head -c "$size" /dev/urandom >"$work/www/big.bin"
chmod 644 "$work/www/big.bin"
cat "$work/www/big.bin" >/dev/null

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null \
       || echo $((20000 + RANDOM % 20000)))
cat >"$work/nginx.conf" <<EOF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $work/temp/body;
    proxy_temp_path $work/temp/proxy;
    fastcgi_temp_path $work/temp/fastcgi;
    uwsgi_temp_path $work/temp/uwsgi;
    scgi_temp_path $work/temp/scgi;
    server {
        listen 127.0.0.1:$port;
        root $work/www;
    }
}
EOF
"$nginx_bin" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
url="http://127.0.0.1:$port/big.bin"
for _ in $(seq 50); do
    curl -s -o /dev/null -r 0-0 "$url" && break
    sleep 0.1
done


mib=$((size / 1024 / 1024))

field() { awk -v key="$1" '{ for (i = 1; i <= NF; ++i) if (index($i, key "=") == 1) print substr($i, length(key) + 2) }'; }

best_curl=""
best_ours=""
curl_peak=0
ours_peak=0
for ((round = 1; round <= rounds; ++round)); do
    t_curl=$(run_measured curl -s -o "$work/curl.bin" -w '%{time_total}' "$url")
    curl_peak=$(max "$curl_peak" "$(cat "$work/peak_kib")")
    cmp -s "$work/curl.bin" "$work/www/big.bin" || { echo "curl's copy differs" >&2; exit 1; }
    rm -f "$work/curl.bin"

    # The ranged request the game download threads send: bytes=0-<size - 1>, answered 206.
    t_ours=$(run_measured "$program" "$url" "$work/ours.bin" 0 "$size" | field seconds)
    ours_peak=$(max "$ours_peak" "$(cat "$work/peak_kib")")
    cmp -s "$work/ours.bin" "$work/www/big.bin" || { echo "our copy differs" >&2; exit 1; }
    rm -f "$work/ours.bin"

    printf 'round %d: curl %.3f s, ours %.3f s\n' "$round" "$t_curl" "$t_ours"
    if [ -z "$best_curl" ] || less_than "$t_curl" "$best_curl"; then best_curl=$t_curl; fi
    if [ -z "$best_ours" ] || less_than "$t_ours" "$best_ours"; then best_ours=$t_ours; fi
done
# For reference: the transfer alone, nothing written.
curl_null_seconds=$(curl -s -o /dev/null -w '%{time_total}' "$url")

printf 'file: %d MiB from nginx on 127.0.0.1, every copy equal to the source; best of %d rounds\n' "$mib" "$rounds"
printf 'curl:              %.3f s, %.1f MiB/s, peak memory %d KiB\n' "$best_curl" \
       "$(calc "$mib / $best_curl")" "$curl_peak"
printf 'VYClientDownload:  %.3f s, %.1f MiB/s, peak memory %d KiB\n' "$best_ours" \
       "$(calc "$mib / $best_ours")" "$ours_peak"
printf 'curl to /dev/null: %.3f s, %.1f MiB/s (transfer only, for reference)\n' "$curl_null_seconds" \
       "$(calc "$mib / $curl_null_seconds")"
printf 'ratio (ours/curl throughput): %.3f (aim: at least 0.9)\n' "$(calc "$best_curl / $best_ours")"
