#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with scripts/package and checks it: lintian without errors or
# warnings, the files a user needs, dependencies from the linked libraries, no library of ours
# left on the system's search path, maintainer scripts that refresh udev only where it runs, and
# the programs run from a throwaway root made with dpkg -x.
# Usage: CheckPackage.sh SOURCE_DIR WORK_DIR VERSION
set -euo pipefail

source_dir=$1
work=$2
version=$3

fail() { echo "package: FAIL: $*" >&2; exit 1; }

deb=$("$source_dir/scripts/package" --build-dir "$work/build" --output "$work/out" | tail -n 1)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kv4810-idupdate_${version}_${arch}.deb" ] || fail "unexpected package name $deb"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
(cd "$(dirname "$deb")" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS beside the package does not check"

# Overrides, if ever needed, go in the package with a comment saying why; none are needed now.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports errors or warnings"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in \
    ./usr/bin/kv4810-idupdate \
    ./usr/bin/kv4810-idupdate-demo \
    ./usr/lib/udev/rules.d/70-kv4810.rules \
    ./usr/lib/udev/rules.d/40-kv4810-plugdev.rules \
    ./usr/share/applications/org.example.kv4810_idupdate.desktop \
    ./usr/share/icons/hicolor/16x16/apps/kv4810-idupdate.png \
    ./usr/share/icons/hicolor/256x256/apps/kv4810-idupdate.png \
    ./usr/share/icons/hicolor/scalable/apps/kv4810-idupdate.svg \
    ./usr/share/metainfo/org.example.kv4810_idupdate.metainfo.xml \
    ./usr/share/man/man1/kv4810-idupdate.1.gz \
    ./usr/share/man/man1/kv4810-idupdate-demo.1.gz \
    ./usr/share/doc/kv4810-idupdate/copyright \
    ./usr/share/doc/kv4810-idupdate/changelog.gz \
    ./usr/share/doc/kv4810-idupdate/README.md.gz; do
    grep -qxF "$file" <<<"$contents" || fail "$file is not in the package"
done
# The device library is linked into the program: no shared library of ours anywhere.
if grep -E '\.so(\.|$)' <<<"$contents"; then
    fail "the package ships a shared library"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for library in libusb-1.0-0 libqt6widgets6 libstdc++6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library (from the linked libraries): $depends"
done

root=$work/root
rm -rf "$root"
dpkg -x "$deb" "$root"
program=$root/usr/bin/kv4810-idupdate
demo=$root/usr/bin/kv4810-idupdate-demo
if ldd "$program" "$demo" | grep "not found"; then
    fail "the installed programs have unresolved libraries"
fi
# The four device-library functions stay inside the program: nothing for another library to bind.
if nm -D --defined-only "$program" | grep -E ' (GetDevices|QueryDeviceInfo|GenericVendorRead|GenericVendorWrite|Qorvel)'; then
    fail "the program exports device-library functions"
fi

# The maintainer scripts, in a mount namespace whose /run is empty: with udev running (its /run/udev
# present) they reload the rules and trigger the boards; without, they call nothing and succeed.
control=$work/control
rm -rf "$control"
dpkg-deb -e "$deb" "$control"
fake_bin=$work/fake-bin
mkdir -p "$fake_bin"
cat >"$fake_bin/udevadm" <<'FAKE'
#!/bin/sh
echo "udevadm $*" >>"$UDEVADM_LOG"
FAKE
chmod +x "$fake_bin/udevadm"
run_script() {  # SCRIPT ARGUMENT UDEV(yes|no) -> the udevadm calls it made
    local log=$work/udevadm.log
    rm -f "$log"
    touch "$log"
    UDEVADM_LOG=$log PATH=$fake_bin:$PATH unshare -m sh -c \
        'mount -t tmpfs none /run && { [ "$3" = no ] || mkdir /run/udev; } && sh "$1" "$2"' \
        run "$control/$1" "$2" "$3" || fail "$1 $2 failed (udev running: $3)"
    cat "$log"
}
if unshare -m true 2>/dev/null; then
    for script in "postinst configure" "postrm remove" "postrm purge"; do
        read -r name argument <<<"$script"
        calls=$(run_script "$name" "$argument" yes)
        grep -qx "udevadm control --reload-rules" <<<"$calls" || fail "$script does not reload udev: $calls"
        grep -q "^udevadm trigger .*idProduct=5107" <<<"$calls" || fail "$script does not trigger old-style boards"
        grep -q "^udevadm trigger .*idVendor=04b4 .*idProduct=8613" <<<"$calls" ||
            fail "$script does not trigger bare controllers"
        [ -z "$(run_script "$name" "$argument" no)" ] || fail "$script calls udevadm where udev does not run"
    done
    [ -z "$(run_script postinst abort-upgrade yes)" ] || fail "postinst abort-upgrade refreshes udev"
    [ -z "$(run_script postrm upgrade yes)" ] || fail "postrm upgrade refreshes udev"
else
    echo "package: no mount namespaces here; maintainer scripts checked only as this machine is"
    sh "$control/postinst" configure || fail "postinst configure failed"
fi

# The installed programs from the throwaway root.
[ "$("$program" --version)" = "kv4810-idupdate $version" ] || fail "--version: $("$program" --version)"
# No board can be plugged into this machine: the real program says so and exits with 3.
set +e
listing=$("$program" --list 2>&1)
status=$?
set -e
[ "$status" -eq 3 ] || fail "--list without boards exited with $status: $listing"
# The demo is the same program over simulated boards: old at 0, new at 2, corrupted at 5.
listing=$("$demo" --list) || fail "the demo's --list failed"
echo "$listing"
grep -q "^index 0 (.*): old, " <<<"$listing" || fail "the demo does not list its old-style board"
grep -q "^index 2 (.*): new, " <<<"$listing" || fail "the demo does not list its new-style board"
grep -q "^index 5 (.*): corrupted, .*: probe failed with status 9" <<<"$listing" ||
    fail "the demo does not list its corrupted board with the reason"
[ "$(wc -l <<<"$listing")" -eq 3 ] || fail "the demo lists other boards too"
echo "package: passed"
