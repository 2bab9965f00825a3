#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qtbase5-dev libqt5x11extras5-dev qttools5-dev-tools qttools5-dev fonts-dejavu-core
          fonts-wqy-microhei librsvg2-bin imagemagick xvfb xauth
          libssl-dev libarchive-dev nginx-light curl python3 aria2)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
