#!/usr/bin/env bash
# Builds Vantro with AddressSanitizer and UBSan and runs every test; also builds the plain Release
# configuration with its tests, as a packager or a new contributor would, so that it cannot break;
# then builds everything with clang and gives each fuzz target a short run (scripts/fuzz.sh --smoke).
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

# ccache makes a repeated run cheap; the set-up script installs it.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

build="$root/build-test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVANTRO_SANITIZE=ON -DVANTRO_WERROR=ON -DVANTRO_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

release="$root/build-release-tests"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$release" -j "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

# Every fuzz target still builds and runs: a couple of seconds each from its seeds.
"$root/scripts/fuzz.sh" --smoke
