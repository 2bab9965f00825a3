#!/usr/bin/env bash
# The launcher started with something other than a regular file in the place of every
# record it keeps (a FIFO, whose read would wait for a writer for ever, then a link to
# /dev/zero, whose read would never end): it shows its window, answers a second start,
# and closes when asked.
#
#   hostile_records_start.sh <folder of the built launcher>
#
# Runs on an X display (ctest starts it under xvfb-run). The launchers run in a network
# namespace of their own, with only a loopback that is down: their built-in addresses
# lead nowhere. Everything they write is in a temporary folder, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
built=$1
readonly kTitle="Trevanis Ashmoor"
readonly kWaitSeconds=90

work=$(mktemp -d "${TMPDIR:-/tmp}/vy-hostile-records.XXXXXX")
first_pid=""
cleanup() {
    if [ -n "$first_pid" ] && kill -0 "$first_pid" 2>/dev/null; then
        kill -9 "$first_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/first.log" ] && { echo "--- first launcher"; cat "$work/first.log"; } >&2
    exit 1
}

readonly kOffline=(unshare --map-root-user --net)
"${kOffline[@]}" true || fail "no network namespace for the launchers (${kOffline[*]})"

# Every record of the launcher's own, in the folders it keeps them in.
records() {
    local launcher=$1 data=$2 config=$3 cache=$1/vy_game_cache
    echo "$launcher/VYLauncher.ini"
    for name in VYConfig.json local_record.json vy_game_temp.bin game_download_params.json version.txt; do
        echo "$cache/$name"
    done
    for index in 0 1 2 3; do
        echo "$cache/vy_check_list/${index}_vy_hash_check_list_cached.json"
        echo "$cache/vy_check_list/${index}_vy_repair_check_list_cached.json"
    done
    echo "$cache/animate_bg/animate_bg.json"
    echo "$data/VYInstall_tavi/V143/C4/vy_tavi_cached.json"
    echo "$data/VYInstall_tavi/V143/C4/log/$(date +%F)/vy_tavi_$(date +%F-%H).log"
    echo "$config/VYSDKOverseas.ini"
    echo "$config/autostart/VYInstall_tavi.exe.desktop"
}

place() {
    local kind=$1 path=$2
    mkdir -p "$(dirname "$path")"
    rm -f "$path"
    case $kind in
        fifo) mkfifo "$path" ;;
        zero) ln -s /dev/zero "$path" ;;
    esac
}

# Answered: the launcher reads "activate" and closes the connection.
answers_activation() {
    python3 - "$XDG_RUNTIME_DIR" <<'EOF'
import os, socket, sys
folder = sys.argv[1]
names = [n for n in os.listdir(folder) if n.startswith("vy-")]
if not names:
    sys.exit(1)
client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
client.settimeout(60)
client.connect(os.path.join(folder, names[0]))
client.sendall(b"activate\n")
while client.recv(64):
    pass
EOF
}

for kind in fifo zero; do
    round="$work/$kind"
    mkdir -p "$round/launcher" "$round/home" "$round/tmp" "$round/runtime"
    chmod 700 "$round/runtime"
    cp "$built/VYInstall_tavi.exe" "$round/launcher/"
    ln -s "$built/font" "$round/launcher/font"
    export HOME="$round/home" XDG_CONFIG_HOME="$round/home/.config" XDG_DATA_HOME="$round/home/.local/share" \
        XDG_CACHE_HOME="$round/home/.cache" XDG_RUNTIME_DIR="$round/runtime" TMPDIR="$round/tmp"
    while read -r path; do
        place "$kind" "$path"
    done < <(records "$round/launcher" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME")

    "${kOffline[@]}" "$round/launcher/VYInstall_tavi.exe" >"$work/first.log" 2>&1 &
    first_pid=$!
    python3 "$here/x11windows.py" wait "$kTitle" "$kWaitSeconds" || fail "$kind: the launcher shows no window"

    status=0
    timeout "$kWaitSeconds" "${kOffline[@]}" "$round/launcher/VYInstall_tavi.exe" >"$work/second.log" 2>&1 \
        || status=$?
    [ "$status" -eq 0 ] || fail "$kind: the second start ended with $status"
    kill -0 "$first_pid" 2>/dev/null || fail "$kind: the first launcher ended with the second start"
    answers_activation || fail "$kind: the first launcher does not answer a second start"

    # unshare runs the launcher in its own place: the pid is the launcher's.
    python3 "$here/x11windows.py" close "$first_pid" "$kWaitSeconds" || fail "$kind: the launcher did not close"
    wait "$first_pid" || true
    first_pid=""
done
echo "PASS"
