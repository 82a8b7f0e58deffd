#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command inside the i386 root that make-root.sh made in SETUP, with the environment
# 32-bit Wine needs under emulation, in the working folder of the caller. While session.sh keeps
# a namespace up for STATE, the command joins it (and its Wine session and display); otherwise it
# gets a namespace of its own, which ends with it.
# About one Wine start in twelve stalls for minutes under emulation, for no cause found, and
# a program whose window does not come fails its test. So a command that fails, or has not ended
# after KV4810_WINDOWS32_LIMIT seconds (default 120, then it is stopped), is started once more;
# each second start is noted in STATE/retries.log.
# Usage: run.sh SETUP STATE DIRS COMMAND [ARGUMENTS...]
#   DIRS  host folders the command needs, separated by colons, shown at the same paths inside
set -euo pipefail
setup=$1
state=$2
dirs=$3
shift 3
limit=${KV4810_WINDOWS32_LIMIT:-120}

root=$setup/root
if [ ! -x "$root/usr/lib/wine/wine" ]; then
    echo "No i386 root with Wine in $setup: scripts/test-windows32 makes it" >&2
    exit 1
fi

# No Mono or Gecko prompts; the trap numbers that qemu leaves out (see trap-number.c).
environment=(PATH=/usr/local/bin:/usr/bin:/bin HOME=/root LANG=C.UTF-8
    LD_PRELOAD=/usr/local/lib/kv4810-trap-number.so WINEDLLOVERRIDES=mscoree,mshtml=)
inside=(/usr/bin/env -i -C "$PWD" "${environment[@]}" "$@")

namespace=
if [ -f "$state/namespace.pid" ]; then
    namespace=$(cat "$state/namespace.pid")
    kill -0 "$namespace" 2>/dev/null || namespace=
fi
if [ -n "$namespace" ]; then
    command=(nsenter --target "$namespace" --user --mount --pid --net chroot "$root" "${inside[@]}")
else
    binds=()
    IFS=: read -ra folders <<<"$dirs"
    for folder in "${folders[@]}"; do
        binds+=(--bind "$folder")
    done
    command=("$(dirname "$0")/enter.sh" --offline "$root" "$setup/qemu/usr/bin/qemu-i386" "${binds[@]}" -- "${inside[@]}")
fi

status=0
timeout --kill-after=10 "$limit" "${command[@]}" || status=$?
if [ $status -ne 0 ]; then
    note="$(date '+%F %T') status $status"
    [ $status -ne 124 ] || note+=" (no end after $limit s)"
    note+=": $*"
    echo "run.sh: once more after $note" >&2
    mkdir -p "$state"
    echo "$note" >>"$state/retries.log"
    status=0
    timeout --kill-after=10 "$limit" "${command[@]}" || status=$?
fi
exit $status
