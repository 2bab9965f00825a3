#!/usr/bin/env bash
# The demo CDN: a sample game served by a throwaway nginx on 127.0.0.1.
#
#   democdn.sh generate [--out DIR] [--small] [--files N] [--size SIZE] [--version V]
#                       [--seed S] [--hlx PATH]
#   democdn.sh start    [--out DIR] [--port PORT] [--slow-rate RATE] [--gray]
#   democdn.sh stop     [--out DIR]
#   democdn.sh status   [--out DIR]
#
# generate writes the game below DIR/www: about 200 files of several sizes adding up to
# about 1 GiB (--small: 12 files, 2 MiB), among them the demo game program "HLX.exe"
# (built from tools/democdn/hlx unless --hlx names one), the file list, and the game
# configuration at /pcstarter/prod/game/V143/4/index.json; start adds the news document
# (four categories, twelve articles, three banners with generated pictures) at
# /qmwwebsite/website2.0/json/G167/MainMenu.json, the top bar's issue-tracking and
# social documents (icons, buttons and QR-code pictures with their MD5s) at
# /pcstarter/prod/starter/4/V143/issueTracking/en.json and
# /pcstarter/prod/game/V143/4/social/en.json, and the launcher index at
# /pcstarter/prod/starter/4/V143/index.json with its animated background (100 frames at
# 1280x760, 25 fps, drawn with ImageMagick, in a zip under /cdn/launcher/animate/), a
# default launcher release 1.4.2.0 (the launcher's own: no forced update) and an
# optional one, 1.4.3.0, whose installer is the demo installer (tools/demoinstaller:
# started with "install" it records that it ran and exits), and the gray installer list
# (/pcstarter/prod/starter/4/V143/gray_installer.json, offering 1.4.4.0), which the
# index asks for only with --gray.
# start serves DIR/www on 127.0.0.1:PORT (a free port unless given) with two CDN
# addresses, /cdn-slow/ (throttled to RATE, default 512k) and /cdn-fast/, rewrites the
# configuration for that port and writes DIR/launcher/VYLauncher.ini and
# DIR/launcher/VYConfig.json, which point the launcher at it. stop ends that server.
# DIR defaults to $VY_DEMOCDN_DIR, else ${TMPDIR:-/tmp}/vy-democdn.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'
    exit "${1:-0}"
}

die() {
    echo "democdn: $*" >&2
    exit 1
}

command=${1:-}
[ -n "$command" ] || usage 1
shift

out=${VY_DEMOCDN_DIR:-${TMPDIR:-/tmp}/vy-democdn}
files=200
size=1G
version=1.0.0
seed=1
hlx=""
port=""
slow_rate=512k
gray=""
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=$2; shift 2 ;;
        --small) files=12; size=2M; shift ;;
        --files) files=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --version) version=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --hlx) hlx=$2; shift 2 ;;
        --port) port=$2; shift 2 ;;
        --slow-rate) slow_rate=$2; shift 2 ;;
        --gray) gray=--gray; shift ;;
        -h|--help) usage 0 ;;
        *) die "unknown option $1 (see --help)" ;;
    esac
done
case "$command" in
    generate|start) mkdir -p "$out" ;;
esac
[ -d "$out" ] && out=$(cd "$out" && pwd)
state="$out/server.state"

# The demo game program, built on its own (without the launcher's sanitizers).
build_hlx() {
    local build="$out/.hlx-build"
    local generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$here/hlx" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" >/dev/null
    echo "$build/HLX.exe"
}

generate() {
    if [ -z "$hlx" ]; then
        echo "building the demo game program..."
        hlx=$(build_hlx)
    fi
    [ -f "$hlx" ] || die "no program at $hlx"
    local origin=""
    if [ -f "$state" ]; then
        # Regenerated while served: keep the configuration pointing at the running server.
        origin="http://127.0.0.1:$(state_value port)"
    fi
    python3 "$here/democdn.py" generate --out "$out" --hlx "$hlx" --files "$files" \
        --total-bytes "$size" --version "$version" --seed "$seed" ${origin:+--origin "$origin"}
}

state_value() {
    sed -n "s/^$1=//p" "$state"
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

server_pid() {
    [ -f "$state" ] || return 1
    local pid_file
    pid_file="$(state_value conf_dir)/nginx.pid"
    [ -f "$pid_file" ] || return 1
    local pid
    pid=$(cat "$pid_file")
    kill -0 "$pid" 2>/dev/null || return 1
    echo "$pid"
}

# 0 once the configuration is served, 1 after about 5 s without it.
wait_until_served() {
    local url=$1
    for _ in $(seq 50); do
        if python3 - "$url" <<'EOF' 2>/dev/null
import sys, urllib.request
urllib.request.urlopen(sys.argv[1], timeout=1).read()
EOF
        then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

write_nginx_conf() {
    local conf_dir=$1 www=$2
    local user_line=""
    if [ "$(id -u)" -eq 0 ]; then
        # Started as root, nginx would hand the requests to an unprivileged user anyway;
        # name one that exists here.
        local group=nogroup
        getent group nogroup >/dev/null || group=nobody
        user_line="user nobody $group;"
    fi
    cat >"$conf_dir/nginx.conf" <<EOF
$user_line
worker_processes 1;
pid "$conf_dir/nginx.pid";
error_log "$conf_dir/error.log" warn;
events { worker_connections 256; }
http {
    access_log "$conf_dir/access.log";
    types { application/json json; }
    default_type application/octet-stream;
    sendfile on;
    client_body_temp_path "$conf_dir/temp/body";
    proxy_temp_path "$conf_dir/temp/proxy";
    fastcgi_temp_path "$conf_dir/temp/fastcgi";
    uwsgi_temp_path "$conf_dir/temp/uwsgi";
    scgi_temp_path "$conf_dir/temp/scgi";
    server {
        listen 127.0.0.1:$port;
        root "$www";
        location /cdn-fast/ { alias "$www/cdn/"; }
        location /cdn-slow/ { alias "$www/cdn/"; limit_rate $slow_rate; }
        # The usage reports and the attribution events of the demo end here, on this machine.
        location /report/ { return 204; }
        location /attribution/ { default_type application/json; return 200 "{}"; }
    }
}
EOF
}

write_launcher_snippets() {
    local origin=$1 config_url=$2
    mkdir -p "$out/launcher"
    cat >"$out/launcher/VYLauncher.ini" <<EOF
; Put beside the launcher executable: the game configuration and files then come
; from the demo CDN.
[hosts]
primary_cdn=$origin
secondary_cdn=$origin
web_cdn=$origin
[report]
receiver=$origin/report/
[appsflyer]
base_url=$origin/attribution
EOF
    # The test configuration: put in vy_game_cache beside the launcher executable.
    # It also switches the analytics ids to their test values.
    cat >"$out/launcher/VYConfig.json" <<EOF
{
    "game": "$config_url",
    "gameId": "V143",
    "appId": "4",
    "speed_time_msec": 5000
}
EOF
}

start() {
    command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx is needed (apt-get install nginx-light)"
    local nginx_bin
    nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
    [ -f "$out/democdn.json" ] || die "nothing generated in $out: run '$0 generate' first"
    local pid
    if pid=$(server_pid); then
        echo "already serving on http://127.0.0.1:$(state_value port) (nginx $pid)"
        return 0
    fi
    [ -n "$port" ] || port=$(free_port)
    local origin="http://127.0.0.1:$port"
    python3 "$here/democdn.py" config --out "$out" --origin "$origin" $gray >/dev/null

    local conf_dir
    conf_dir=$(mktemp -d "${TMPDIR:-/tmp}/vy-democdn-nginx.XXXXXX")
    mkdir -p "$conf_dir/temp"
    chmod 755 "$out"
    write_nginx_conf "$conf_dir" "$out/www"
    "$nginx_bin" -p "$conf_dir" -e "$conf_dir/error.log" -c "$conf_dir/nginx.conf" \
        || { rm -rf "$conf_dir"; die "nginx did not start"; }
    printf 'port=%s\nconf_dir=%s\n' "$port" "$conf_dir" >"$state"

    local game_id app_id config_url
    game_id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["gameId"])' "$out/democdn.json")
    app_id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["appId"])' "$out/democdn.json")
    config_url="$origin/pcstarter/prod/game/$game_id/$app_id/index.json"
    if ! wait_until_served "$config_url"; then
        stop
        die "the server does not answer $config_url (see nginx's error log; the folder $out must be readable by nginx's workers, e.g. below /tmp)"
    fi
    write_launcher_snippets "$origin" "$config_url"
    cat <<EOF
serving $out/www on $origin (nginx $(cat "$conf_dir/nginx.pid"), logs in $conf_dir)
  configuration: $config_url
  CDNs:          $origin/cdn-slow/ (limited to $slow_rate/s), $origin/cdn-fast/
Point the launcher at it with either of:
  cp "$out/launcher/VYLauncher.ini" <build>/bin/
  mkdir -p <build>/bin/vy_game_cache && cp "$out/launcher/VYConfig.json" <build>/bin/vy_game_cache/
Stop it with: $0 stop --out "$out"
EOF
}

stop() {
    [ -f "$state" ] || { echo "not running"; return 0; }
    local conf_dir pid
    conf_dir=$(state_value conf_dir)
    if pid=$(server_pid); then
        kill -QUIT "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
        fi
        echo "stopped nginx $pid"
    fi
    case "$conf_dir" in
        */vy-democdn-nginx.*) rm -rf "$conf_dir" ;;
    esac
    rm -f "$state"
}

status() {
    local pid
    if pid=$(server_pid); then
        echo "serving $out/www on http://127.0.0.1:$(state_value port) (nginx $pid)"
    else
        echo "not running"
        return 1
    fi
}

case "$command" in
    generate) generate ;;
    start) start ;;
    stop) stop ;;
    status) status ;;
    -h|--help|help) usage 0 ;;
    *) die "unknown command $command (see --help)" ;;
esac
