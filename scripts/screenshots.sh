#!/usr/bin/env bash
# Builds the screenshot program, starts Xvfb and writes one PNG per window and state
# into a folder it prints (default: screenshots/ in the build folder, emptied first;
# or the folder given as the argument). Fails when a window renders as a single colour
# or at the wrong size. Pictures are grabbed from the X screen; Xvfb runs no compositing
# manager, so translucent windows show as on a desktop without one (cut to their shape).
# Environment: VY_TEST_BUILD_DIR (build folder, default build-test).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VY_TEST_BUILD_DIR:-build-test}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVY_SANITIZE=ON -DVY_BUILD_TESTS=ON
fi
cmake --build "$build" --target vy_screenshots
out=${1:-$build/screenshots}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tests/vy_screenshots" "$out"
echo "screenshots: $out"
