#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts or ends what the Wine tests of a build share for one run: an Xvfb display for the
# windows (wine-run.sh points the programs at it) and a Wine session that stays up between the
# tests: a persistent wineserver and Wine's own service processes and desktop, started here
# with their output going nowhere. Started by the first test instead, they would hold that
# test's output open after it ends, and CTest would wait for them.
# Usage: wine-session.sh STATE_DIR WINESERVER WINE start|stop
set -eu
state=$1
wineserver=$2
wine=$3
action=$4
export WINEPREFIX="$state/prefix"
mkdir -p "$state"
. "$(dirname "$0")/wait-for-file.sh"

case $action in
start)
    [ -f "$state/xvfb.pid" ] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null
    rm -f "$state/display" "$state/display.number"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
        3>"$state/display.number" >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    trap 'kill "$(cat "$state/xvfb.pid")" 2>/dev/null; rm -f "$state/xvfb.pid" "$state/display"' EXIT
    wait_for_file "$state/display.number" 100 Xvfb "$state/xvfb.log" || exit 1
    echo ":$(tr -d '\n' <"$state/display.number")" >"$state/display"
    # A server left from an interrupted run would refuse to make way for a persistent one.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    "$wineserver" -p >/dev/null 2>&1 </dev/null
    DISPLAY=$(cat "$state/display") WINEDEBUG=-all "$wine" wineboot >/dev/null 2>&1 </dev/null
    trap - EXIT
    echo "display $(cat "$state/display"), Wine session up"
    ;;
stop)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
    rm -f "$state/display"
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid"
    fi
    ;;
*)
    echo "usage: $0 STATE_DIR WINESERVER WINE start|stop" >&2
    exit 2
    ;;
esac
