#!/usr/bin/env bash
# Builds the preview benchmark in Release and times long lines in the preview window: the 2 MB line
# without a blank, a megabyte of lines at the shown bound, 16 MiB of ordinary lines, and for
# comparison the unbounded text box with lines of 16 to 128 KB.
# Usage: bench/preview-bench.sh [BUILD_DIR]   (default build-bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_BENCH=ON -DVANTRO_TESTS=OFF \
    -DVANTRO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target preview_bench -j2

export QT_QPA_PLATFORM=offscreen
bench="$build/bench/preview_bench"
"$bench" line 2097152 5
"$bench" line 16777216 3
"$bench" lines 1048576 4096 5
"$bench" lines 16777216 78 3
for bytes in 16384 32768 65536 131072; do
    "$bench" raw "$bytes" 3
done
