#!/usr/bin/env bash
# Makes the Debian package with scripts/package.sh and checks it without installing anything on this
# machine: its file list, that apt can resolve its dependencies, and the files and program it holds.
# Usage: package_check.sh SOURCE_DIR PACKAGE_BUILD_DIR APPLICATION_ID VERSION VERSION_TEXT
set -euo pipefail
source_dir="$1" package_build="$2" id="$3" version="$4" version_text="$5"
fail() { echo "FAIL: $*" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

VANTRO_PACKAGE_BUILD="$package_build" "$source_dir/scripts/package.sh" "$out" >"$out/package.log" 2>&1 ||
  { cat "$out/package.log" >&2; fail "scripts/package.sh"; }
deb="$out/vantro_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in the output folder: $(ls "$out")"

contents="$(dpkg-deb --contents "$deb" | awk '{ print $NF }')"
for file in ./usr/bin/vantro "./usr/share/applications/$id.desktop" \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" ./usr/share/vantro/EMail1.wav \
  "./usr/share/metainfo/$id.metainfo.xml" ./usr/share/man/man1/vantro.1; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

# Found by dpkg-shlibdeps, plus the platform plug-in it cannot see.
depends="$(dpkg-deb --field "$deb" Depends)"
for package in libqt6core6 libqt6widgets6 libnettle8 qt6-qpa-plugins; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done

simulation="$(apt-get install --simulate --no-install-recommends "$deb" 2>&1)" ||
  fail "apt-get cannot install the package: $simulation"
grep -q "^Inst vantro " <<<"$simulation" || fail "apt-get would not install vantro: $simulation"

dpkg-deb -x "$deb" "$out/root"
"$(dirname "${BASH_SOURCE[0]}")/installed_files_check.sh" "$out/root" "$id" "$version_text"
