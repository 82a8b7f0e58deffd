#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A build of the programs alone, as a user or a distribution makes it: configures where SDCC
# cannot be found (hidden in a mount namespace) with the tests off, and checks that it needs no
# SDCC, sets up no firmware rebuild, and turns no warning into an error.
# Usage: CheckProgramOnlyBuild.sh SOURCE_DIR WORK_DIR
set -euo pipefail

source_dir=$1
work=$2

fail() { echo "program-only build: FAIL: $*" >&2; exit 1; }

sdcc=$(command -v sdcc) || fail "SDCC is not installed, so hiding it proves nothing"
if ! unshare -m true 2>/dev/null; then
    echo "program-only build: no mount namespaces here to hide SDCC in"
    exit 77
fi

rm -rf "$work"
log=$(unshare -m sh -c 'mount --bind /dev/null "$1" && cmake -S "$2" -B "$3" -G Ninja -DKV4810_BUILD_TESTS=OFF' \
    configure "$sdcc" "$source_dir" "$work" 2>&1) || fail "configure failed without SDCC: $log"
grep -q "SDCC not found: the program uses the committed firmware table" <<<"$log" ||
    fail "configure does not say it goes without SDCC: $log"

targets=$(ninja -C "$work" -t targets all)
for target in kv4810-idupdate kv4810-idupdate-demo; do
    grep -q "^$target:" <<<"$targets" || fail "no $target target"
done
if grep -qE "^(firmware|firmware_update_table):" <<<"$targets"; then
    fail "the firmware rebuild is set up without SDCC"
fi
if grep -q -- "-Werror" "$work/build.ninja"; then
    fail "warnings are errors in a default build"
fi
echo "program-only build: passed"
