#!/usr/bin/env bash
# Builds the launcher, starts the demo CDN on 127.0.0.1 and starts the launcher pointed
# at it. The run ends when the launcher quits; the demo CDN stops then, unless it was
# already serving when the run began (another run's launcher still uses it).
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
# background, and offers the optional launcher release 1.4.3.0: its close button keeps
# this launcher; Update downloads its installer (the demo installer), checks its MD5 and
# Restart hands over to it, and the launcher quits. The demo installer only records
# that it ran (in $VY_DEMO_INSTALLER_LOG, default $VY_DEMOCDN_DIR/installer-runs.log),
# which is printed when the launcher has ended.
#
# VY_BUILD_DIR names the build folder (default build). VY_LAUNCHER_DIR names a folder
# holding a launcher built already (VYInstall_tavi.exe): that one runs, nothing is
# installed and the launcher is not built (a first run still builds the demo game's
# program when it generates the demo game).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

kind=small
while [ $# -gt 0 ]; do
    case "$1" in
        --big) kind=big; shift ;;
        --) shift; break ;;
        -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 1 ;;
    esac
done

if [ -n "${VY_LAUNCHER_DIR:-}" ]; then
    bin=$(cd "$VY_LAUNCHER_DIR" && pwd)
else
    bash scripts/install-deps.sh
    build=${VY_BUILD_DIR:-build}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_BUILD_TESTS=OFF
    cmake --build "$build" --parallel
    bin="$root/$build/bin"
    case "$build" in /*) bin="$build/bin" ;; esac
fi

democdn="$root/tools/democdn/democdn.sh"
export VY_DEMOCDN_DIR=${VY_DEMOCDN_DIR:-${TMPDIR:-/tmp}/vy-democdn-$kind}
if [ ! -f "$VY_DEMOCDN_DIR/democdn.json" ]; then
    if [ "$kind" = small ]; then
        bash "$democdn" generate --small
    else
        bash "$democdn" generate
    fi
fi
# A demo CDN already serving here belongs to another run, whose launcher may still be
# downloading from it: this run leaves it running.
started_cdn=""
if ! bash "$democdn" status >/dev/null; then
    bash "$democdn" start >/dev/null
    started_cdn=1
fi
origin="http://127.0.0.1:$(sed -n 's/^port=//p' "$VY_DEMOCDN_DIR/server.state")"
echo "The demo CDN serves $VY_DEMOCDN_DIR/www on $origin."
if [ -n "$started_cdn" ]; then
    echo "The run ends when the launcher quits (its close button, or Exit in its tray menu) or on Ctrl+C; the demo CDN stops then."
else
    echo "It was serving already: it keeps serving after this run. The run ends when the launcher quits."
fi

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
    if [ -n "$started_cdn" ]; then
        bash "$democdn" stop >/dev/null || true
    fi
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
