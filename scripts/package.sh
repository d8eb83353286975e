#!/usr/bin/env bash
# Builds Vantro (release) and the Debian package vantro_<version>_amd64.deb into OUTDIR (./out).
# Usage: scripts/package.sh [OUTDIR]
# VANTRO_PACKAGE_BUILD names the build folder (build-package in the repository by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-out}")"
build="${VANTRO_PACKAGE_BUILD:-$root/build-package}"
"$root/scripts/install-deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

# CPack stages the install in its own folder; only the package itself goes to OUTDIR.
staging="$build/cpack"
rm -rf "$staging"
(cd "$build" && cpack -G DEB -B "$staging" >/dev/null)
mkdir -p "$out"
shopt -s nullglob
packages=("$staging"/vantro_*_amd64.deb)
[ ${#packages[@]} -eq 1 ] || { echo "package: expected one vantro_*_amd64.deb, found ${#packages[@]}" >&2; exit 1; }
cp "${packages[0]}" "$out/"
echo "$out/$(basename "${packages[0]}")"
