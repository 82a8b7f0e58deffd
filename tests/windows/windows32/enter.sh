#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in an i386 Debian root in which every i386 program runs under qemu's user-mode
# emulator, with nothing changed on the host: the command gets a user, mount and pid namespace
# of its own, whose private binfmt_misc (kernels from 6.7 give each user namespace one) hands
# i386 programs to qemu. Every process it starts, Wine's server and Xvfb too, ends with it.
# Usage: enter.sh [--pid-file FILE] [--offline] ROOT QEMU [--bind DIR]... -- COMMAND [ARGUMENTS...]
#   --pid-file FILE  writes the host's id of the namespace's first process there, for nsenter
#   --offline        a network namespace of its own too: X displays (abstract sockets) of the
#                    host and of other namespaces are then apart, and none is taken from the host
#   QEMU             a statically linked qemu-i386 (opened once here, and used from inside ROOT)
#   --bind DIR       shows the host's DIR at the same path inside ROOT
# The namespace's user ids are the host's, so the caller must be root.
set -euo pipefail

# i386 ELF programs and shared objects, as qemu's own binfmt table describes them.
elf_i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
elf_i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

inside() {
    local root=$1 qemu=$2 dir
    shift 2
    # The parent writes the identity maps once the namespace exists.
    until [ "$(id -u)" = 0 ]; do sleep 0.01; done
    mount -t proc proc /proc
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    printf ':kv4810-i386:M::%s:%s:%s:F' "$elf_i386_magic" "$elf_i386_mask" "$qemu" \
        >/proc/sys/fs/binfmt_misc/register
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t tmpfs tmpfs "$root/tmp"
    while [ "$1" = --bind ]; do
        dir=$2
        shift 2
        mkdir -p "$root$dir"
        mount --bind "$dir" "$root$dir"
    done
    shift
    # This shell stays the namespace's first process, so orphans are reaped while the command runs.
    chroot "$root" "$@"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit
fi

pid_file=
if [ "${1:-}" = --pid-file ]; then
    pid_file=$2
    shift 2
fi
namespaces=(--user --mount --pid)
if [ "${1:-}" = --offline ]; then
    namespaces+=(--net)
    shift
fi
[ $# -ge 3 ] || { echo "usage: $0 [--pid-file FILE] [--offline] ROOT QEMU [--bind DIR]... -- COMMAND [ARGUMENTS...]" >&2; exit 2; }
unshare "${namespaces[@]}" --fork --kill-child "$0" --inside "$@" &
namespace=$!
trap 'kill "$namespace" 2>/dev/null || true' EXIT
until [ "$(readlink "/proc/$namespace/ns/user")" != "$(readlink /proc/self/ns/user)" ]; do
    kill -0 "$namespace" 2>/dev/null || break
    sleep 0.01
done
echo '0 0 4294967295' >"/proc/$namespace/uid_map"
echo '0 0 4294967295' >"/proc/$namespace/gid_map"
if [ -n "$pid_file" ]; then
    first=
    until [ -n "$first" ]; do
        sleep 0.01
        first=$(cat "/proc/$namespace/task/$namespace/children")
    done
    echo "${first%% *}" >"$pid_file"
fi
status=0
wait "$namespace" || status=$?
trap - EXIT
exit $status
