#!/usr/bin/env bash
# Runs every benchmark there is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/md5.sh"
if [ -f "$here/download.sh" ]; then
    bash "$here/download.sh"
fi
bash "$here/scan.sh"
if [ -f "$here/install.sh" ]; then
    bash "$here/install.sh"
fi
if [ -f "$here/logdialog.sh" ]; then
    bash "$here/logdialog.sh"
fi
if [ -f "$here/animation.sh" ]; then
    bash "$here/animation.sh"
fi
if [ -f "$here/unpack.sh" ]; then
    bash "$here/unpack.sh"
fi
if [ -f "$here/startup.sh" ]; then
    bash "$here/startup.sh"
fi
if [ -f "$here/strips.sh" ]; then
    bash "$here/strips.sh"
fi
