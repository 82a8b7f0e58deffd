#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into an empty prefix and checks that everything a user needs is there,
# that the installed programs need nothing from the build tree, and that the install says where
# the udev rule went when udev does not read that prefix.
# Usage: CheckInstallLayout.sh BUILD_DIR PREFIX UDEV_RULE
set -euo pipefail

build=$1
prefix=$2
rule=$3

fail() { echo "install_layout: FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
hint=$(cmake --install "$build" --prefix "$prefix" 2>&1 >/dev/null)
grep -qF "The udev rule went to $prefix/lib/udev/rules.d/70-kv4810.rules, where udev does not read it" <<<"$hint" ||
    fail "the install does not say where the udev rule went: $hint"
grep -qF "sudo cp $prefix/lib/udev/rules.d/70-kv4810.rules /etc/udev/rules.d/" <<<"$hint" ||
    fail "the install does not say how to put the rule where udev reads it: $hint"
grep -qF "copy $prefix/lib/udev/rules.d/40-kv4810-plugdev.rules there too and add them to the group plugdev" <<<"$hint" ||
    fail "the install does not say how users without a seat get access: $hint"

for file in \
    bin/kv4810-idupdate \
    bin/kv4810-idupdate-demo \
    lib/udev/rules.d/70-kv4810.rules \
    lib/udev/rules.d/40-kv4810-plugdev.rules \
    share/applications/org.example.kv4810_idupdate.desktop \
    share/icons/hicolor/scalable/apps/kv4810-idupdate.svg; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in kv4810-idupdate kv4810-idupdate-demo; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
cmp -s "$rule" "$prefix/lib/udev/rules.d/70-kv4810.rules" || fail "the installed udev rule differs from $rule"

# The device library is linked into the program: no library of ours to find, no search path.
for program in kv4810-idupdate kv4810-idupdate-demo; do
    libraries=$(ldd "$prefix/bin/$program")
    if grep -q "not found" <<<"$libraries"; then
        fail "bin/$program has unresolved libraries: $(grep "not found" <<<"$libraries")"
    fi
    if grep -qE "$build|qorvel" <<<"$libraries"; then
        fail "bin/$program loads a library of ours: $libraries"
    fi
    if readelf -d "$prefix/bin/$program" | grep -qE 'RPATH|RUNPATH'; then
        fail "bin/$program carries a library search path"
    fi
done
if find "$prefix" -name '*.so*' | grep -q .; then
    fail "a shared library is installed: $(find "$prefix" -name '*.so*')"
fi

# Into a prefix udev reads, staged with DESTDIR as a package build does: nothing to say.
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
quiet=$(DESTDIR=$staged cmake --install "$build" --prefix /usr 2>&1 >/dev/null)
[ -z "$quiet" ] || fail "a staged install prints: $quiet"
[ -f "$staged/usr/lib/udev/rules.d/70-kv4810.rules" ] || fail "the staged install has no udev rule"

desktop=$prefix/share/applications/org.example.kv4810_idupdate.desktop
grep -qx "Exec=kv4810-idupdate" "$desktop" || fail "the desktop entry does not start bin/kv4810-idupdate"
grep -qx "Icon=kv4810-idupdate" "$desktop" || fail "the desktop entry does not name the installed icon"
# The icon in each size the icon theme has, each file as large as its folder says.
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kv4810-idupdate.png
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(identify -format %wx%h "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format %wx%h "$icon")"
done
echo "install_layout: passed"
