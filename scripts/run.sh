#!/usr/bin/env bash
# Builds the launcher, starts the demo CDN on 127.0.0.1 and starts the launcher pointed
# at it. The demo CDN stops when the launcher ends.
#
#   scripts/run.sh [--big] [-- launcher arguments]
#
# The demo game is the small one (12 files, 2 MiB) unless --big asks for the 1 GiB one
# (about 200 files). Each is generated once, in $VY_DEMOCDN_DIR (default
# ${TMPDIR:-/tmp}/vy-democdn-small or -big), and reused. The launcher keeps its
# preferences (install folder, installed version) in <build>/bin/vy_game_cache, so a
# second run starts on the start page of the game installed by the first.
#
# The launcher shows the news, the banners, both strips of the top bar and the animated
# background, and offers the optional launcher release 1.4.3.0: Close keeps this
# launcher; Update downloads its installer (the demo installer), checks its MD5 and
# hands over to it, and the launcher quits. The demo installer only records that it ran
# (in $VY_DEMO_INSTALLER_LOG, default $VY_DEMOCDN_DIR/installer-runs.log), which is
# printed when the launcher has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

kind=small
while [ $# -gt 0 ]; do
    case "$1" in
        --big) kind=big; shift ;;
        --) shift; break ;;
        -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 1 ;;
    esac
done

bash scripts/install-deps.sh
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_BUILD_TESTS=OFF
cmake --build "$build" --parallel
bin="$root/$build/bin"
case "$build" in /*) bin="$build/bin" ;; esac

democdn="$root/tools/democdn/democdn.sh"
export VY_DEMOCDN_DIR=${VY_DEMOCDN_DIR:-${TMPDIR:-/tmp}/vy-democdn-$kind}
if [ ! -f "$VY_DEMOCDN_DIR/democdn.json" ]; then
    if [ "$kind" = small ]; then
        bash "$democdn" generate --small
    else
        bash "$democdn" generate
    fi
fi
bash "$democdn" start

# The launcher reads its hosts from VYLauncher.ini beside it: point them at the demo
# CDN for this run and put back whatever was there before.
ini="$bin/VYLauncher.ini"
saved_ini=""
if [ -f "$ini" ]; then
    saved_ini=$(mktemp "${TMPDIR:-/tmp}/vy-launcher-ini.XXXXXX")
    cp "$ini" "$saved_ini"
fi
finish() {
    if [ -n "$saved_ini" ]; then
        mv "$saved_ini" "$ini"
    else
        rm -f "$ini"
    fi
    bash "$democdn" stop || true
}
trap finish EXIT
trap 'exit 130' INT TERM
cp "$VY_DEMOCDN_DIR/launcher/VYLauncher.ini" "$ini"

# The installer the launcher hands over to inherits this.
export VY_DEMO_INSTALLER_LOG=${VY_DEMO_INSTALLER_LOG:-$VY_DEMOCDN_DIR/installer-runs.log}
runs_before=0
[ -f "$VY_DEMO_INSTALLER_LOG" ] && runs_before=$(wc -l <"$VY_DEMO_INSTALLER_LOG")

status=0
"$bin/VYInstall_tavi.exe" "$@" || status=$?

# The installer is started detached just before the launcher quits: give it a moment.
for _ in $(seq 20); do
    runs=0
    [ -f "$VY_DEMO_INSTALLER_LOG" ] && runs=$(wc -l <"$VY_DEMO_INSTALLER_LOG")
    [ "$runs" -gt "$runs_before" ] && break
    sleep 0.1
done
if [ "$runs" -gt "$runs_before" ]; then
    echo "The launcher handed over to the demo installer, which recorded:"
    tail -n "$((runs - runs_before))" "$VY_DEMO_INSTALLER_LOG" | sed 's/^/  /'
fi
exit "$status"
