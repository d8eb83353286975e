#!/usr/bin/env bash
# Times one headless Vantro check (vantro --check-once --json) against Python's poplib doing the
# same POP3 dialogue (bench/poplib_check.py), on a private Dovecot holding 1,000 and then 10,000
# generated messages. A benchmark, not a test: it prints a table and how the figures compare
# with the targets, and exits 0 whatever they are (1 only when a run fails or miscounts).
#
# Usage: bench/check-bench.sh [--runs N] [--sizes "1000 10000"] [--seed S] [--build DIR] [--no-build]
set -euo pipefail

readonly PROG=${0##*/}
# shellcheck source=bench/bench-lib.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/bench-lib.sh"

bench_size_options 2,7 "1000 10000" 32767 "$@"

((!do_build)) || bench_build "$build" vantro
readonly VANTRO=$build/src/vantro
[[ -x $VANTRO ]] || die "no Vantro binary at '$VANTRO' (build it, or pass --build DIR)"

bench_start
bench_machine_note

bench_generate "$bench_tmp/messages" "$max" "$seed"

vantro_cmd=() poplib_cmd=()
for n in "${counts[@]}"; do
    pop=$bench_tmp/pop-$n
    bench_server "$pop"
    bench_fill "$pop" "$n" "$bench_tmp/messages"
    bench_vantro_command vantro_cmd "$VANTRO" "127.0.0.1:$BENCH_PORT"
    bench_poplib_command poplib_cmd "127.0.0.1:$BENCH_PORT"

    # The first session moves the mail from new/ to cur/ and builds Dovecot's index; both
    # clients then meet the same warm server and page cache.
    "${poplib_cmd[@]}" >/dev/null
    for ((run = 1; run <= runs; run++)); do
        bench_measure vantro "$n" "$run" "$bench_tmp/out/vantro-$n-$run.json" "${vantro_cmd[@]}"
        bench_measure poplib "$n" "$run" "$bench_tmp/out/poplib-$n-$run.json" "${poplib_cmd[@]}"
    done
    bench_stop_server "$pop"
    rm -rf -- "$pop"
done

python3 - "$bench_tmp/results.tsv" <<'EOF'
import json, statistics, sys

rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
ok = True
by = {}
for n, label, run, wall, rss, user, system, output in rows:
    n = int(n)
    data = json.load(open(output))
    got = data["total"]
    listed = len(data["messages"]) if label == "vantro" else data["top_ok"]
    if got != n or listed != n:
        print(f"{label} run {run} on {n} messages: total {got}, listed {listed}", file=sys.stderr)
        ok = False
    by.setdefault((n, label), []).append((float(wall), int(rss), data.get("bytes"), float(user) + float(system)))

MiB = 1024 * 1024
counts = sorted({n for n, _ in by})
summary = {}
print()
print(f"{'messages':>8}  {'client':<7} {'wall s (median)':>15} {'runs':<23} {'CPU s':>6} {'peak RSS MiB':>12}  {'retrieved MiB':>13}")
for n in counts:
    retrieved = by[(n, "poplib")][0][2]
    for label in ("vantro", "poplib"):
        walls = [w for w, _, _, _ in by[(n, label)]]
        rss = statistics.median(r for _, r, _, _ in by[(n, label)]) * 1024
        cpu = statistics.median(c for _, _, _, c in by[(n, label)])
        wall = statistics.median(walls)
        summary[(n, label)] = (wall, rss)
        runs = " ".join(f"{w:.2f}" for w in walls)
        print(f"{n:>8}  {label:<7} {wall:>15.3f} {runs:<23} {cpu:>6.2f} {rss / MiB:>12.1f}  {retrieved / MiB:>13.1f}")
    summary[(n, "bytes")] = retrieved

print()
print("Targets")
for n in counts:
    vw, vr = summary[(n, "vantro")]
    pw, pr = summary[(n, "poplib")]
    cap = 64 * MiB + 1.5 * summary[(n, "bytes")]
    print(f"  {n:>6} messages: wall vantro/poplib = {vw / pw:.2f} (target <= 1.00: {'met' if vw <= pw else 'MISSED'}); "
          f"peak RSS {vr / MiB:.1f} MiB, cap 64 MiB + 1.5 x retrieved = {cap / MiB:.1f} MiB "
          f"({'met' if vr < cap else 'MISSED'})")
for small, large in zip(counts, counts[1:]):
    factor = large / small
    for label in ("vantro", "poplib"):
        ratio = summary[(large, label)][0] / summary[(small, label)][0]
        allowed = 1.1 * factor
        verdict = ("met" if ratio <= allowed else "MISSED") if label == "vantro" else "for comparison"
        print(f"  {label} wall {large} / {small} messages = {ratio:.2f} (target <= {allowed:.0f}: {verdict})")
sys.exit(0 if ok else 1)
EOF
