#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test.
# Started as root, it installs the packages as root, then builds and runs the tests as
# an unprivileged user ($VY_TEST_USER, default vytest, created when missing): root
# ignores permission bits, so tests run as root would hide every permission fault.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VY_TEST_BUILD_DIR:-build-test}

build_and_test() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVY_SANITIZE=ON -DVY_BUILD_TESTS=ON
    cmake --build "$build" --parallel
    cd "$build"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
}

if [ "$(id -u)" -ne 0 ]; then
    build_and_test
    exit
fi

user=${VY_TEST_USER:-vytest}
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
if [ ! -d "$home" ]; then
    mkdir -p "$home"
    chown "$user": "$home"
fi

# The user must reach and read the whole source tree by its full path; a clone it
# cannot read (below a private folder, a strict umask) is tested from a copy it owns.
source_dir=$PWD
unreadable=$(runuser -u "$user" -- find "$source_dir" -path "$source_dir/$build" -prune -o \
             \( ! -readable -o -type d ! -executable \) -print -quit 2>&1 || echo "$source_dir")
if [ -n "$unreadable" ]; then
    source_dir=$(mktemp -d /tmp/vy-test-source.XXXXXX)
    tar --exclude="./$build" --exclude=./.git -cf - . | tar -xf - -C "$source_dir"
    chown -R "$user": "$source_dir"
    echo "test.sh: $user cannot read this tree ($unreadable); testing a copy in $source_dir"
fi
case $build in
    /*) build_path=$build ;;
    *) build_path=$source_dir/$build ;;
esac
mkdir -p "$build_path"
chown -R "$user": "$build_path"

echo "test.sh: building and testing as $user"
cd "$source_dir"
export -f build_and_test
export build
exec runuser -u "$user" -- env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    HOME="$home" USER="$user" LOGNAME="$user" bash -c 'set -euo pipefail; build_and_test'
