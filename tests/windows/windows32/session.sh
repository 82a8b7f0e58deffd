#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts or ends the namespace that the 32-bit tests of a build share for one run, and in it
# what wine-session.sh starts for the 64-bit ones: an Xvfb display and a Wine session that stays
# up. run.sh joins the namespace while its first process (an idle `sleep` in the root) lives.
# Usage: session.sh SETUP STATE DIRS WINESERVER WINE start|stop
set -euo pipefail
setup=$1
state=$2
dirs=$3
wineserver=$4
wine=$5
action=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../wait-for-file.sh"
in_root() {
    "$here/run.sh" "$setup" "$state" "$dirs" /bin/sh "$here/../wine-session.sh" "$state" "$wineserver" "$wine" "$@"
}

# The namespace ends with its first process, and with it everything started in it.
end_namespace() {
    if [ -f "$state/namespace.pid" ]; then
        kill -KILL "$(cat "$state/namespace.pid")" 2>/dev/null || true
        rm -f "$state/namespace.pid"
    fi
}

case $action in
start)
    end_namespace
    mkdir -p "$state"
    binds=()
    IFS=: read -ra folders <<<"$dirs"
    for folder in "${folders[@]}"; do
        binds+=(--bind "$folder")
    done
    setsid "$here/enter.sh" --pid-file "$state/namespace.pid.new" --offline "$setup/root" "$setup/qemu/usr/bin/qemu-i386" \
        "${binds[@]}" -- /usr/bin/sleep infinity >"$state/namespace.log" 2>&1 </dev/null &
    wait_for_file "$state/namespace.pid.new" 300 "The emulated root's namespace" "$state/namespace.log" || exit 1
    mv "$state/namespace.pid.new" "$state/namespace.pid"
    in_root start || { end_namespace; exit 1; }
    ;;
stop)
    in_root stop || true
    end_namespace
    ;;
*)
    echo "usage: $0 SETUP STATE DIRS WINESERVER WINE start|stop" >&2
    exit 2
    ;;
esac
