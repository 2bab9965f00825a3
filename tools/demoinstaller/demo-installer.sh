#!/bin/sh
# The demo launcher installer: the demo CDN serves it as the installer of its optional
# launcher release. Started with the single argument "install" (as the launcher hands
# over to an installer), it records that it ran, one line with the time, its process id
# and its arguments appended to $VY_DEMO_INSTALLER_LOG (else to "<this file>.runs"
# beside it), and exits 0. Any other arguments: a usage line and exit 2.
if [ "$#" -ne 1 ] || [ "$1" != "install" ]; then
    echo "usage: $0 install" >&2
    exit 2
fi
record=${VY_DEMO_INSTALLER_LOG:-"$0.runs"}
printf '%s pid=%s args=%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$$" "$*" >>"$record" || exit 1
exit 0
