#!/usr/bin/env bash
# Installs a build into a temporary root (DESTDIR, prefix /usr) and checks that every file a desktop
# looks for is where it looks, and that the validators the distributions use find nothing to say.
# Usage: install_check.sh BUILD_DIR APPLICATION_ID VERSION_TEXT
set -euo pipefail
build="$1" id="$2" version_text="$3"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
"$(dirname "${BASH_SOURCE[0]}")/installed_files_check.sh" "$root" "$id" "$version_text"
