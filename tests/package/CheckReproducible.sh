#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a download twice from this source tree and fails unless both come out byte for byte the
# same: the Debian package (scripts/package) or the Windows zip (scripts/build-windows i686, the
# product targets only). The second build runs in another, longer folder, later, in another time
# zone, with a umask of 077 and, where this runs as root, as another user (nobody). A difference is
# shown by diffoscope where it is installed, else by the members that differ.
# Usage: CheckReproducible.sh deb|windows SOURCE_DIR WORK_DIR
set -euo pipefail

kind=$1
source=$2
work=$3

fail() { echo "reproducible: FAIL: $*" >&2; exit 1; }

build() {  # FOLDER: builds the download there and prints its path
    case "$kind" in
    deb) "$source/scripts/package" --build-dir "$1/build" --output "$1/out" | tail -n 1 ;;
    windows)
        "$source/scripts/build-windows" --build-dir "$1/build" i686 >&2
        ls "$1"/build/i686/kv4810-idupdate-*-windows-x86.zip ;;
    esac
}

# The other user reads the sources, writes only its own folder, and lets git read a checkout it
# does not own (the commit's date comes from git).
as_other() {
    if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
        chown -R nobody "$second"
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$second/home" \
            GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*' "$@"
    else
        echo "reproducible: not root, so the second build runs as this user too" >&2
        env HOME="$second/home" "$@"
    fi
}

rm -rf "$work"
first=$work/a
second=$work/a-second-build-in-a-longer-folder
mkdir -p "$first" "$second/home"
started=$SECONDS
one=$(build "$first")
echo "reproducible: first build $(basename "$one") in $((SECONDS - started)) s"
started=$SECONDS
export -f build
two=$(as_other bash -c 'umask 077; TZ=Pacific/Kiritimati kind=$1 source=$2 build "$3"' build "$kind" "$source" "$second")
echo "reproducible: second build in $((SECONDS - started)) s"

if cmp "$one" "$two"; then
    echo "reproducible: both builds give $(sha256sum "$one" | cut -c 1-16)... ($(stat -c %s "$one") bytes)"
    exit 0
fi
if command -v diffoscope >/dev/null; then
    diffoscope "$one" "$two" || true
else
    unpack() {  # ARCHIVE FOLDER
        mkdir -p "$2"
        case "$kind" in
        deb) dpkg-deb -R "$1" "$2" && dpkg-deb -c "$1" ;;
        windows) (cd "$2" && cmake -E tar xvf "$1") ;;
        esac
    }
    diff <(unpack "$one" "$work/one") <(unpack "$two" "$work/two") || true
    diff -r "$work/one" "$work/two" || true
fi
fail "two builds of the same sources differ: $one and $two"
