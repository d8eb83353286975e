#!/usr/bin/env bash
# Checks an installed tree (ROOT/usr/...): the files a desktop looks for, the validators, and that the
# installed program starts and says its version. Shared by the install and the package test.
# Usage: installed_files_check.sh ROOT APPLICATION_ID VERSION_TEXT
set -euo pipefail
root="$1" id="$2" version_text="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

for file in \
  usr/bin/vantro \
  "usr/share/applications/$id.desktop" \
  "usr/share/icons/hicolor/scalable/apps/$id.svg" \
  usr/share/vantro/EMail1.wav \
  "usr/share/metainfo/$id.metainfo.xml" \
  usr/share/man/man1/vantro.1; do
  [ -s "$root/$file" ] || fail "$file is missing or empty"
done
[ -x "$root/usr/bin/vantro" ] || fail "usr/bin/vantro is not executable"

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry names another icon"
# validate-tree also checks that the metainfo's launchable names the installed desktop entry.
appstreamcli validate-tree --no-net "$root/usr" || fail "appstreamcli validate-tree"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
warnings="$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$root/usr/share/man/man1/vantro.1" 2>&1)"
[ -z "$warnings" ] || fail "the man page: $warnings"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
  "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "the icon is no well-formed SVG"

version="$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/vantro" --version)"
[ "$version" = "$version_text" ] || fail "vantro --version printed '$version', not '$version_text'"
echo "installed files check: all in place in $root"
