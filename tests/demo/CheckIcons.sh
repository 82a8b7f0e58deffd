#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the program's icon from its SVG as the target icons_update does, into a folder of its
# own, and fails when a committed PNG or the Windows icon differs from what it makes.
# Usage: CheckIcons.sh CONVERT SOURCE_DIR WORK_DIR
set -euo pipefail

convert=$1
source=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
cmake -DCONVERT="$convert" -DSVG="$source/app/icons/kv4810-idupdate.svg" -DOUTPUT="$work" \
    -DICO="$work/kv4810-idupdate.ico" -P "$source/app/icons/MakeIcons.cmake"
status=0
for made in "$work"/*.png; do
    committed=$source/app/icons/$(basename "$made")
    cmp "$made" "$committed" || { echo "icons: $committed is not what the SVG renders to" >&2; status=1; }
done
cmp "$work/kv4810-idupdate.ico" "$source/app/win32/kv4810-idupdate.ico" ||
    { echo "icons: app/win32/kv4810-idupdate.ico is not what the SVG renders to" >&2; status=1; }
[ "$status" -eq 0 ] || echo "icons: after changing the SVG, run: cmake --build build --target icons_update" >&2
[ "$status" -eq 0 ] && echo "icons: the committed icons are what the SVG renders to"
exit "$status"
