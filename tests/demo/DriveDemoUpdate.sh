#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs under Xvfb with no window manager, so a window is all client area. Starts the demo,
# clicks Update in the program's window with the real pointer and checks pixels of the screen
# before and after: the lamp stays green and the memo takes the success text. The window carries
# the program's icon.
# Usage: DriveDemoUpdate.sh DEMO ARTEFACT_DIR
set -euo pipefail

demo=$1
artefacts=$2
mkdir -p "$artefacts"
rm -f "$artefacts"/*.png "$artefacts"/demo.log
export QT_QPA_PLATFORM=xcb

# Client-area places in the program's window, fixed by its layout.
readonly button_x=40 button_y=56 button_w=81 button_h=25
readonly lamp_x=152 lamp_y=32 lamp_size=66
readonly memo_height=64   # the memo spans the window's width at its bottom
readonly memo_frame=3     # left out of the memo's crop
readonly background_x=10 background_y=10
readonly wait_seconds=30

demo_pid=
log() { echo "demo_xvfb: $*"; }
fail() {
    echo "demo_xvfb: FAIL: $*" >&2
    [ -f "$artefacts/demo.log" ] && sed 's/^/demo: /' "$artefacts/demo.log" >&2
    exit 1
}
stop_demo() { [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true; }
trap stop_demo EXIT

screenshot() { import -window root "$1"; }

# "R G B" of one pixel of a screenshot.
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n -E '2s/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/p'
}

# The lamp's colour by its dominant channel at the lamp's centre.
lamp_colour() {
    local r g b
    read -r r g b < <(pixel "$1" $((win_x + lamp_x + lamp_size / 2)) $((win_y + lamp_y + lamp_size / 2)))
    if ((g > r + 40 && g > b + 40)); then echo green
    elif ((b > r + 40 && b > g + 40)); then echo blue
    elif ((r > g + 40 && r > b + 40)); then echo red
    else echo "none ($r $g $b)"; fi
}

memo_crop() {
    convert "$1" -crop "$((win_w - 2 * memo_frame))x$((memo_height - 2 * memo_frame))+$((win_x + memo_frame))+$((win_y + win_h - memo_height + memo_frame))" +repage "$2"
}

# Text is drawn antialiased, so a memo with text holds many colours; an empty one holds one.
memo_colours() { convert "$1" -format %k info:; }
pixels_changed() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

find_window() {
    timeout "$wait_seconds" xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

"$demo" >"$artefacts/demo.log" 2>&1 &
demo_pid=$!

main_window=$(find_window '^Form1$') || fail "the program's window did not appear"
rack_window=$(find_window '^KV-4810 rack') || fail "the rack window did not appear"
# The window carries the program's icon in the sizes the window manager picks from.
# xprop reads only the first part of a long property unless told its length.
icons=$(xprop -len 100000000 -id "$main_window" _NET_WM_ICON | grep -oE 'Icon \([0-9]+ x' | grep -oE '[0-9]+' | sort -n | xargs)
[ "$icons" = "16 22 24 32 48 64 128 256" ] ||
    fail "the program's window does not carry the icon in every size: ${icons:-no icon}"
read -r win_x win_y win_w win_h < <(window_geometry "$main_window")
read -r rack_x rack_y rack_w rack_h < <(window_geometry "$rack_window")
log "program window ${win_w}x${win_h}+${win_x}+${win_y}, rack window ${rack_w}x${rack_h}+${rack_x}+${rack_y}"
if ((rack_x < win_x + win_w && win_x < rack_x + rack_w && rack_y < win_y + win_h && win_y < rack_y + rack_h)); then
    fail "the rack window covers the program's window"
fi

# The first paint may come after the window is mapped.
before=$artefacts/before.png
deadline=$((SECONDS + wait_seconds))
until screenshot "$before" && [ "$(lamp_colour "$before")" = green ]; do
    ((SECONDS < deadline)) || fail "the lamp never turned green before the update: $(lamp_colour "$before")"
    sleep 0.3
done
memo_crop "$before" "$artefacts/memo-before.png"
(($(memo_colours "$artefacts/memo-before.png") > 2)) || fail "the memo shows no text before the update"

background=$(pixel "$before" $((win_x + background_x)) $((win_y + background_y)))
for corner in "0 0" "$((lamp_size - 1)) 0" "0 $((lamp_size - 1))" "$((lamp_size - 1)) $((lamp_size - 1))"; do
    read -r dx dy <<<"$corner"
    surround=$(pixel "$before" $((win_x + lamp_x + dx)) $((win_y + lamp_y + dy)))
    [ "$surround" = "$background" ] || fail "lamp corner +$dx+$dy is ($surround), not the window's ($background)"
done

xdotool mousemove --window "$main_window" $((button_x + button_w / 2)) $((button_y + button_h / 2)) click 1
log "clicked Update"

after=$artefacts/after.png
deadline=$((SECONDS + wait_seconds))
while :; do
    screenshot "$after"
    memo_crop "$after" "$artefacts/memo-after.png"
    colour=$(lamp_colour "$after")
    [ "$colour" = red ] && fail "the update failed (red lamp)"
    [ "$colour" = green ] && (($(pixels_changed "$artefacts/memo-before.png" "$artefacts/memo-after.png") > 100)) && break
    ((SECONDS < deadline)) || fail "no success within ${wait_seconds} s: lamp $colour"
    sleep 0.3
done
(($(memo_colours "$artefacts/memo-after.png") > 2)) || fail "the memo shows no text after the update"
log "lamp green, memo changed"

left=$((win_x < rack_x ? win_x : rack_x))
top=$((win_y < rack_y ? win_y : rack_y))
right=$((win_x + win_w > rack_x + rack_w ? win_x + win_w : rack_x + rack_w))
bottom=$((win_y + win_h > rack_y + rack_h ? win_y + win_h : rack_y + rack_h))
convert "$after" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$artefacts/demo-windows.png"

# Quit the way a user would, so that the leak checker of a sanitizer build runs at exit.
xdotool mousemove --window "$main_window" "$background_x" "$background_y" key ctrl+q
deadline=$((SECONDS + wait_seconds))
while kill -0 "$demo_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the demo did not quit on Ctrl+Q"
    sleep 0.2
done
status=0
wait "$demo_pid" || status=$?
demo_pid=
((status == 0)) || fail "the demo exited with status $status"
log "passed; screenshots in $artefacts"
