#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the installed tool tells the desktop, as a software centre and a packager read it: the
# AppStream metadata and the desktop entry validate without a warning, name each other by the
# component's reverse-DNS ID, claim only the old-style board's identity, and the Debian changelog
# beside the README says of each release what the metadata says (one source of notes).
# Usage: CheckMetadata.sh BUILD_DIR WORK_DIR APP_ID VERSION
set -euo pipefail

build=$1
work=$2
app_id=$3
version=$4

fail() { echo "metadata: FAIL: $*" >&2; exit 1; }

root=$work/root
rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
metainfo=$share/metainfo/$app_id.metainfo.xml
desktop=$share/applications/$app_id.desktop
[ -f "$metainfo" ] || fail "no $app_id.metainfo.xml installed"
[ -f "$desktop" ] || fail "no desktop entry named after the component ($app_id.desktop)"

# --strict fails on anything above a pedantic hint: infos and warnings too.
appstreamcli validate --no-net --strict --explain "$metainfo" || fail "appstreamcli validate reports issues"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree reports issues"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# On X11 the desktop finds the entry of a window by its class, the program's name.
grep -qx "StartupWMClass=kv4810-idupdate" "$desktop" || fail "the desktop entry does not name the window's class"

value() {  # ELEMENT: the texts of <ELEMENT ...>text</ELEMENT> in the metadata, one a line
    grep -o "<$1[^>]*>[^<]*</$1>" "$metainfo" | sed -E 's/<[^>]*>//g'
}
[ "$(value id)" = "$app_id" ] || fail "the component's ID is $(value id)"
[ "$(value launchable)" = "$app_id.desktop" ] || fail "the launchable is $(value launchable)"
value url | grep -q '^https://' || fail "no homepage URL"
value developer_name | grep -q . || fail "no developer"
value image | grep -qE '^https://.*\.png$' || fail "no screenshot"

# Only a vendor and product together: the bare controller (or any product alone) would have
# software centres offer the tool for devices that are not KV-4810 boards.
modaliases=$(value modalias)
[ -n "$modaliases" ] || fail "no modalias"
while read -r modalias; do
    [[ $modalias =~ ^usb:v[0-9A-F]{4}p[0-9A-F]{4}d\*$ ]] || fail "modalias $modalias claims more than one product"
    [[ $modalias != usb:v04B4p8613d* ]] || fail "modalias $modalias claims every FX2 without firmware"
done <<<"$modaliases"

# The changelog beside the README, from the same notes as the metadata's releases.
doc=$share/doc/kv4810-idupdate
[ -f "$doc/README.md.gz" ] || fail "no README in $doc"
changelog=$work/changelog
gzip -dc "$doc/changelog.gz" >"$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] || fail "the changelog's newest version is not $version"
releases=$(grep -oE '<release version="[^"]+" date="[^"]+"' "$metainfo" | sed -E 's/.*version="([^"]+)" date="([^"]+)"/\1 \2/')
entries=$(dpkg-parsechangelog -l "$changelog" --format rfc822 --all | while IFS=': ' read -r field value; do
    case "$field" in
    Version) entry=$value ;;
    Date) echo "$entry $(date -u -d "$value" +%F)" ;;
    esac
done)
[ "$releases" = "$entries" ] || fail "the changelog's releases and dates ($entries) differ from the metadata's ($releases)"
# Dates come from the notes: a build at another time says the same.
[ "$(head -n 1 <<<"$releases")" = "$version $(awk -v v="$version" '$1 == v { print $2 }' "$(dirname "$0")/../../packaging/releases.txt")" ] ||
    fail "the newest release's date is not the one in packaging/releases.txt"
echo "metadata: passed"
