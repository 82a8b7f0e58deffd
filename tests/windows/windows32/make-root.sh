#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes what the 32-bit Windows program runs on here, in DIR (new or empty):
#   DIR/qemu/usr/bin/qemu-i386   qemu's user-mode emulator from bookworm-backports (10.x: about a
#                                hundred times faster under Wine than bookworm's own 7.2), unpacked
#   DIR/root                     an i386 Debian 12 root with 32-bit Wine and Xvfb
#   DIR/root/usr/local/lib/kv4810-trap-number.so  the trap numbers qemu leaves out, for Wine
# Nothing is installed on the host. Takes about 7 minutes and 1.7 GB.
# Usage: make-root.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
suite=bookworm
packages=(wine wine32 fonts-wine xvfb libc6-dev)

# The Debian mirror this machine's own apt uses.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' "Codename: $suite" 'Identifier: Packages' |
    head -n 1)
[ -n "$mirror" ] || { echo "No Debian $suite mirror in this machine's apt sources" >&2; exit 1; }

mkdir -p "$dir/apt/state/lists/partial" "$dir/apt/cache/archives/partial" "$dir/qemu"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite-backports main" \
    >"$dir/apt/sources.list"
private_apt=(-o "Dir::Etc::SourceList=$dir/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State=$dir/apt/state" -o "Dir::Cache=$dir/apt/cache" -o Debug::NoLocking=1)
apt-get "${private_apt[@]}" update -qq
(cd "$dir/apt" && apt-get "${private_apt[@]}" download "qemu-user/$suite-backports")
dpkg-deb -x "$dir"/apt/qemu-user_*.deb "$dir/qemu"
qemu=$dir/qemu/usr/bin/qemu-i386
file -L "$qemu" | grep -Eq 'static(-pie)? linked' || { echo "$qemu is not statically linked" >&2; exit 1; }

root=$dir/root
debootstrap --arch=i386 --foreign --variant=minbase "$suite" "$root" "$mirror"
if [ -L "$root/proc" ]; then
    rm "$root/proc"
    mkdir "$root/proc"
fi
# container=lxc: the second stage skips its device-node test, which a user namespace fails.
"$here/enter.sh" "$root" "$qemu" -- /usr/bin/env container=lxc /debootstrap/debootstrap --second-stage
"$here/enter.sh" "$root" "$qemu" -- /usr/bin/env DEBIAN_FRONTEND=noninteractive /bin/sh -c \
    "apt-get update -qq && apt-get install -y -qq --no-install-recommends ${packages[*]} && apt-get clean"

# The host's compiler, for i386 against the root's C library: only headers and libc.so.6 are needed.
gcc -m32 --sysroot="$root" -O2 -Wall -Wextra -Werror -fPIC -shared -nostdlib \
    -o "$root/usr/local/lib/kv4810-trap-number.so" "$here/trap-number.c" "$root/usr/lib/i386-linux-gnu/libc.so.6"
