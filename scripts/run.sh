#!/usr/bin/env bash
# Builds the launcher and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VY_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_BUILD_TESTS=OFF
cmake --build "$build" --parallel
exec "$build/bin/VYInstall_tavi.exe" "$@"
