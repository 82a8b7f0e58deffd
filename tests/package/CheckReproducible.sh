#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a download twice from this source tree and fails unless both come out byte for byte the
# same: the Debian package (scripts/package) or the Windows zip (scripts/build-windows i686, the
# product targets only). The second build runs from a copy of the tree (the files git would
# commit) in another, longer folder, later, in another time zone, with a umask of 077 and, where
# this runs as root, as another user (nobody). The copy has no history: it is handed the first
# build's SOURCE_DATE_EPOCH, as a distribution's builder hands it the date of its changelog. A
# difference is shown by diffoscope where it is installed, else by the members that differ.
# Usage: CheckReproducible.sh deb|windows SOURCE_DIR WORK_DIR
set -euo pipefail

kind=$1
source=$2
work=$3

fail() { echo "reproducible: FAIL: $*" >&2; exit 1; }

build() {  # SOURCE FOLDER: builds the download there and prints its path
    case "$kind" in
    deb) "$1/scripts/package" --build-dir "$2/build" --output "$2/out" | tail -n 1 ;;
    windows)
        "$1/scripts/build-windows" --build-dir "$2/build" i686 >&2
        ls "$2"/build/i686/kv4810-idupdate-*-windows-x86.zip ;;
    esac
}

# The working tree as it stands, committed or not, without build folders or git's own files.
copy_tree() {  # FOLDER
    mkdir -p "$1"
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$source" ls-files -z --cached --others --exclude-standard |
            tar -C "$source" --null --files-from=- --ignore-failed-read -c | tar -C "$1" -x
    else
        tar -C "$source" --exclude='./build*' -c . | tar -C "$1" -x
    fi
}

as_other() {
    if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
        chown -R nobody "$second"
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$second/home" "$@"
    else
        echo "reproducible: not root, so the second build runs as this user too" >&2
        env HOME="$second/home" "$@"
    fi
}

rm -rf "$work"
first=$work/a
second=$work/a-second-build-in-a-longer-folder
mkdir -p "$first" "$second/home"
copy_tree "$second/src"
epoch=$("$source/scripts/source-date-epoch")
started=$SECONDS
one=$(build "$source" "$first")
echo "reproducible: first build $(basename "$one") in $((SECONDS - started)) s"
started=$SECONDS
export -f build
two=$(as_other bash -c 'umask 077; TZ=Pacific/Kiritimati SOURCE_DATE_EPOCH=$2 kind=$1 build "$3/src" "$3"' \
    build "$kind" "$epoch" "$second")
echo "reproducible: second build, from a copy of the tree, in $((SECONDS - started)) s"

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
