#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program of this build under Wine, in the build's own prefix, and on the
# build's Xvfb display while the windows.display fixture keeps one running.
# Usage: wine-run.sh STATE_DIR WINE PROGRAM [ARGUMENTS...]
set -eu
state=$1
wine=$2
shift 2
export WINEPREFIX="$state/prefix" WINEDEBUG=-all
if [ -f "$state/display" ]; then
    DISPLAY=$(cat "$state/display")
    export DISPLAY
fi
exec "$wine" "$@"
