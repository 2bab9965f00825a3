#!/usr/bin/env bash
# scripts/run.sh started a second time while the first run's launcher is up: the second
# launcher hands over to the first and ends, and the demo CDN the first launcher uses
# still answers once the second run has ended; it stops with the first run. Neither run
# prints a step for the user that the script has done itself.
#
#   run_second_run.sh <folder of the built launcher> <generated demo content>
#
# Runs on an X display (ctest starts it under xvfb-run). Everything the runs write (the
# launcher's folder, the demo folder, home and runtime folders) is in a temporary
# folder, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
built=$1
content=$2
readonly kTitle="Trevanis Ashmoor"
readonly kWaitSeconds=90

work=$(mktemp -d "${TMPDIR:-/tmp}/vy-run-twice.XXXXXX")
# Started as root, nginx serves as an unprivileged user, who has to pass through this
# folder to reach the demo content.
chmod 711 "$work"
first_pid=""
cleanup() {
    if [ -n "$first_pid" ] && kill -0 "$first_pid" 2>/dev/null; then
        launcher=$(first_launcher) && python3 "$here/x11windows.py" close "$launcher" 20 || true
    fi
    bash "$root/tools/democdn/democdn.sh" stop --out "$work/demo" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/run*.log; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
    done
    exit 1
}

# The launcher the first run started: its child running this test's launcher copy.
first_launcher() {
    local child
    for child in $(cat "/proc/$first_pid/task/$first_pid/children" 2>/dev/null); do
        if [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$work/launcher/VYInstall_tavi.exe" ]; then
            echo "$child"
            return 0
        fi
    done
    return 1
}

config_url() {
    echo "http://127.0.0.1:$(sed -n 's/^port=//p' "$work/demo/server.state")/pcstarter/prod/game/V143/4/index.json"
}

cdn_answers() {
    [ -f "$work/demo/server.state" ] && curl -sf -o /dev/null --max-time 10 "$(config_url)"
}

# A launcher folder of its own (its settings file and preferences land beside it), the
# demo content, and home, data and runtime folders of this test.
mkdir -p "$work/launcher" "$work/home" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
cp "$built/VYInstall_tavi.exe" "$work/launcher/"
ln -s "$built/font" "$work/launcher/font"
cp -a "$content" "$work/demo"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
    VY_LAUNCHER_DIR="$work/launcher" VY_DEMOCDN_DIR="$work/demo"

bash "$root/scripts/run.sh" >"$work/run1.log" 2>&1 &
first_pid=$!
python3 "$here/x11windows.py" wait "$kTitle" "$kWaitSeconds" || fail "the first launcher shows no window"
cdn_answers || fail "the first run's demo CDN does not answer"

status=0
timeout "$kWaitSeconds" bash "$root/scripts/run.sh" >"$work/run2.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second run ended with $status"
kill -0 "$first_pid" 2>/dev/null || fail "the first run ended with the second"
cdn_answers || fail "the demo CDN stopped with the second run, under the first launcher"

launcher=$(first_launcher) || fail "no launcher under the first run"
python3 "$here/x11windows.py" close "$launcher" "$kWaitSeconds" || fail "the first launcher did not close"
wait "$first_pid" || true
first_pid=""
[ ! -f "$work/demo/server.state" ] || fail "the demo CDN still serves after the first run"
[ ! -e "$work/launcher/VYLauncher.ini" ] || fail "the run left VYLauncher.ini beside the launcher"

for log in "$work/run1.log" "$work/run2.log"; do
    grep -q "The demo CDN serves $work/demo/www on http://127.0.0.1:" "$log" || fail "$log does not say where the demo is served"
    if grep -Eq "Point the launcher|Stop it with|cp \"" "$log"; then
        fail "$log tells the user to do what the script did"
    fi
done
echo "PASS"
