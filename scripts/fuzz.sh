#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan; build-fuzz) and runs each for
# SECONDS, from its seeds (fuzz/make-seeds.py) and the corpus earlier runs kept; prints executions
# and findings per target. Findings are written to build-fuzz/fuzz-findings/<target>/; replay one
# with `build-fuzz/fuzz/<target> FILE`. Exits 1 when any target found something.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (60 seconds, every target)
#        scripts/fuzz.sh --smoke [TARGET...]     (2 seconds each from the seeds alone: the test command)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

smoke=0
seconds=60
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  seconds=2
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

"$root/scripts/install-deps.sh"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTRO_FUZZ=ON -DVANTRO_TESTS=OFF -DVANTRO_WERROR=ON "${launcher[@]}" >/dev/null
# Everything, not only the fuzz targets: every library must build warning-free with clang too.
cmake --build "$build" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^vantro_add_fuzzer(\(fuzz_[a-z]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")
fi

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
python3 "$root/fuzz/make-seeds.py" "$seeds"

export QT_QPA_PLATFORM=offscreen
# Short allocation stacks: recording long ones costs a third of the time of some targets (replay a
# finding with the target alone for whole stacks).
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=4}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

found=0
printf '%-20s %8s %12s %10s %9s\n' target seconds executions "per second" findings
for target in "${targets[@]}"; do
  findings="$build/fuzz-findings/$target"
  mkdir -p "$findings"
  if [ $smoke -eq 1 ]; then
    corpus="$scratch/$target"   # a smoke run starts from the seeds alone and keeps nothing
  else
    corpus="$build/fuzz-corpus/$target"
  fi
  mkdir -p "$corpus"
  before=$(find "$findings" -type f | wc -l)
  log="$scratch/$target.log"
  status=0
  "$build/fuzz/$target" "$corpus" "$seeds/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  new=$(( $(find "$findings" -type f | wc -l) - before ))
  if [ $status -ne 0 ] && [ "$new" -eq 0 ]; then
    new=1 # it stopped without writing an input (a crash at start-up): still a finding
  fi
  printf '%-20s %8s %12s %10s %9s\n' "$target" "$seconds" "${executions:-?}" "${rate:-?}" "$new"
  if [ "$new" -ne 0 ]; then
    found=1
    grep -E 'ERROR|expectation broken|SUMMARY|Test unit written' "$log" | head -5 | sed 's/^/    /'
  fi
done
exit $found
