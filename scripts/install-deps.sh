#!/usr/bin/env bash
# Installs, with apt, every Debian 12 package Vantro needs to build, run and test.
# Runs as root, or with sudo for the apt steps only. Does nothing when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6 nettle-dev
  qtkeychain-qt6-dev ccache
  # run: media plug-ins, the look-alike font, the desktop platform plug-in, libsecret (QtKeychain
  # opens it to reach the desktop keyring)
  qt6-qpa-plugins gstreamer1.0-plugins-good gstreamer1.0-libav fonts-comic-neue libsecret-1-0
  # test: mail and finger servers, media makers, a display for screenshots
  dovecot-pop3d fingerd finger socat sox ffmpeg xvfb xauth xdotool imagemagick trayer
  # test: certificates for the TLS servers
  openssl
  # test: desktop services on a private bus, the Secret Service and a second client of it
  dbus-daemon gnome-keyring libsecret-tools
  # package and installation checks: validators, dpkg-shlibdeps, the man page and icon checks
  desktop-file-utils appstream dpkg-dev groff-base python3-minimal
  # benchmarks: CPU time and peak memory of a run, system call counts
  time strace
  # fuzzing: clang with libFuzzer and the sanitizers' runtime, readable stacks, the seed maker
  clang libclang-rt-14-dev llvm-14 python3
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
