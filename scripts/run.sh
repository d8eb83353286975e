#!/usr/bin/env bash
# Builds Vantro (release) and starts it. Arguments go to the program
# (e.g. --check-once --json); --demo starts it against a private sample mailbox instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ "${1:-}" = "--demo" ]; then
  shift
  exec "$root/scripts/demo.sh" "$build/src/vantro" "$@"
fi
exec "$build/src/vantro" "$@"
