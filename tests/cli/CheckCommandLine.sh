#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Both programs given a command where no display exists (no DISPLAY, no WAYLAND_DISPLAY, Qt's X11
# platform asked for): they answer, write nothing to the user's state directory from simulated
# boards, and exit with each status a script tests.
# Usage: CheckCommandLine.sh PROGRAM DEMO VERSION WORK_DIR
set -euo pipefail

program=$1
demo=$2
version=$3
work=$4

fail() { echo "cli_programs: FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/state"
export XDG_STATE_HOME=$work/state
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# Runs a command, keeping its status, standard output and standard error.
run() {
    set +e
    "$@" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

expect() {  # STATUS DESCRIPTION
    [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1; out: $out; err: $err"
}

run "$program" --version
expect 0 "--version"
[ "$out" = "kv4810-idupdate $version" ] || fail "--version prints: $out"

run "$program" --help
expect 0 "--help"
grep -q "^Usage: kv4810-idupdate " <<<"$out" || fail "--help prints: $out"

run "$program" --update
expect 2 "--update without boards"
grep -q "needs device indices" <<<"$err" || fail "the usage error says: $err"

# No board can be plugged into a build machine.
run "$program" --list
expect 3 "--list with no board"
grep -q "No KV-4810 board found." <<<"$err" || fail "--list with no board says: $err"
run "$program" --update all
expect 3 "--update all with no board"

# The demo's rack: old-style at 0, new-style at 2, corrupted at 5.
run "$demo" --list
expect 0 "the demo's --list"
[ "$(wc -l <<<"$out")" -eq 3 ] || fail "the demo lists: $out"
run "$demo" --list --json
expect 0 "the demo's --list --json"
grep -q '^{"boards":\[{"class":"old",' <<<"$out" || fail "the demo's JSON: $out"

run "$demo" --update 2
expect 4 "the demo's --update of its new-style board"
run "$demo" --update all
expect 0 "the demo's --update all"
expected="index 0 (bus 0 port 1): updated
index 5 (bus 0 port 6): updated
2 updated, 0 failed, 1 new-style left as they are (--force rewrites them).
Unplug each updated board and plug it back in."
[ "$out" = "$expected" ] || fail "the demo's --update all prints: $out"

# The demo takes the simulated QORVEL.dll's rack description: a standing fault gives the red
# light's error, a board set to be replugged comes back with the new identity and is confirmed.
QORVEL_SIM_RACK="old@0:fail-write=9" run "$demo" --update 0
expect 1 "the demo's --update of a board whose header writes fail"
grep -q "^index 0 (bus 0 port 1): Error 9 on write; " <<<"$out" || fail "the demo's failing board: $out"
QORVEL_SIM_RACK="old@1:replug" run "$demo" --watch --count 1
expect 0 "the demo's --watch of a board that is replugged"
grep -q "^index 1 (bus 0 port 2): confirmed, 2e61:d107$" <<<"$out" || fail "the demo's replugged board: $out"
QORVEL_SIM_RACK="old@0,bogus@1" run "$demo" --list
grep -q "^QORVEL_SIM_RACK: not a board" <<<"$err" || fail "the demo says nothing of a bad rack entry: $err"

# --watch, ended by a signal while it waits for its next scan: the demo's old and corrupted boards
# are updated, the new-style one is left alone, and SIGINT and SIGTERM end it with its summary.
watch_until_updated() {  # SIGNAL PROGRAM...
    local signal=$1
    shift
    "$@" --watch >"$work/out" 2>"$work/err" &
    local pid=$!
    for _ in $(seq 100); do
        grep -q "^Unplug each updated board" "$work/out" && [ "$(grep -c ': updated$' "$work/out")" -ge "$expected_updates" ] && break
        sleep 0.1
    done
    kill "-$signal" "$pid"
    set +e
    wait "$pid"
    status=$?
    set -e
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}
expected_updates=2
watch_until_updated INT "$demo"
expect 0 "the demo's --watch ended by SIGINT"
[ "$(tail -n 2 <<<"$out")" = "2 updated, 0 confirmed, 0 failed.
Unplug each updated board and plug it back in." ] || fail "the demo's --watch prints: $out"
grep -q "^index 2 (bus 0 port 3): found new" <<<"$out" || fail "the demo's --watch does not show its new-style board: $out"
expected_updates=0
for signal in TERM HUP; do
    watch_until_updated "$signal" "$program"
    expect 0 "--watch with no board, ended by SIG$signal"
    [ "$(tail -n 1 <<<"$out")" = "0 updated, 0 confirmed, 0 failed." ] || fail "--watch with no board prints: $out"
done

# Standard output is a pipe whose reader has gone (as after `| head -1`): the first event cannot be
# written, so the watch ends there, with its own status and its summary on standard error.
mkfifo "$work/pipe"
exec 4<>"$work/pipe" 5>"$work/pipe"
exec 4<&-
set +e
"$demo" --watch --json >&5 2>"$work/err"
status=$?
set -e
exec 5>&-
out=""
err=$(cat "$work/err")
expect 0 "the demo's --watch --json into a pipe nobody reads"
[ "$(tail -n 1 <<<"$err")" = "0 updated, 0 confirmed, 0 failed." ] || fail "the demo's --watch into a closed pipe says: $err"
[ -z "$(ls -A "$work/state")" ] || fail "simulated updates reached the update log: $(find "$work/state")"
echo "cli_programs: passed"
