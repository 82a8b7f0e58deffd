#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into an empty prefix and checks that everything a user needs is there
# and that the installed program finds its device library without the build tree.
# Usage: CheckInstallLayout.sh BUILD_DIR PREFIX UDEV_RULE
set -euo pipefail

build=$1
prefix=$2
rule=$3

fail() { echo "install_layout: FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in \
    bin/kv4810-idupdate \
    bin/kv4810-idupdate-demo \
    lib/udev/rules.d/70-kv4810.rules \
    share/applications/kv4810-idupdate.desktop \
    share/icons/hicolor/64x64/apps/kv4810-idupdate.png; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in kv4810-idupdate kv4810-idupdate-demo; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
cmp -s "$rule" "$prefix/lib/udev/rules.d/70-kv4810.rules" || fail "the installed udev rule differs from $rule"

# The library must come from the prefix: a path into the build tree would hide a broken RPATH.
libraries=$(ldd "$prefix/bin/kv4810-idupdate")
if grep -q "not found" <<<"$libraries"; then
    fail "unresolved libraries: $(grep "not found" <<<"$libraries")"
fi
grep -q "libqorvel_usb.so => $prefix/" <<<"$libraries" ||
    fail "libqorvel_usb.so does not resolve into $prefix: $(grep qorvel_usb <<<"$libraries")"
if ldd "$prefix/bin/kv4810-idupdate-demo" | grep -q "not found"; then
    fail "the demo has unresolved libraries"
fi

desktop=$prefix/share/applications/kv4810-idupdate.desktop
grep -qx "Exec=kv4810-idupdate" "$desktop" || fail "the desktop entry does not start bin/kv4810-idupdate"
grep -qx "Icon=kv4810-idupdate" "$desktop" || fail "the desktop entry does not name the installed icon"
[ "$(identify -format %wx%h "$prefix/share/icons/hicolor/64x64/apps/kv4810-idupdate.png")" = 64x64 ] ||
    fail "the icon is not 64x64"
echo "install_layout: passed"
