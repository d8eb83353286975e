#!/usr/bin/env bash
# Builds the header list benchmark in Release and runs it with sorting off and on while adding.
# Usage: bench/headers-bench.sh [BUILD_DIR] [ROWS]   (default build-bench, 30000 rows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
rows=${2:-30000}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_BENCH=ON -DVANTRO_TESTS=OFF \
    -DVANTRO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target headers_bench -j2

export QT_QPA_PLATFORM=offscreen
for mode in unsorted sorted; do
    "$build/bench/headers_bench" "$mode" "$rows"
done
