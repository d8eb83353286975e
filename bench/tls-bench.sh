#!/usr/bin/env bash
# What TLS costs a full check: one headless Vantro check of 1,000 and of 10,000 generated messages
# over pop3s://127.0.0.1:PORT (TLS from the first byte, the server's certificate checked against a
# test CA given with --ca-file) and over plain POP3, on the same Dovecot in the same run, with
# Python's poplib doing both as the peer. A benchmark, not a test: it prints a table and how the
# figures compare with the targets, and exits 0 whatever they are (1 when a run fails or
# miscounts, or when this Vantro cannot be pointed at the test CA).
#
# Usage: bench/tls-bench.sh [--runs N] [--sizes "1000 10000"] [--seed S] [--build DIR] [--no-build]
set -euo pipefail

readonly PROG=${0##*/}
# shellcheck source=bench/bench-lib.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/bench-lib.sh"

bench_size_options 2,9 "1000 10000" 0 "$@"

((!do_build)) || bench_build "$build" vantro
readonly VANTRO=$build/src/vantro
[[ -x $VANTRO ]] || die "no Vantro binary at '$VANTRO' (build it, or pass --build DIR)"

# Without --ca-file Vantro would refuse the test CA's certificate (rightly): the TLS runs are
# then not made, and the end of the report says why.
vantro_tls=1
if ! "$VANTRO" --help 2>&1 | grep -q -- '--ca-file'; then
    vantro_tls=0
    printf '%s: this Vantro has no --ca-file option yet: its pop3s:// runs are left out (the plain\n' "$PROG" >&2
    printf '%s: ones and poplib over TLS still run); build a Vantro with --ca-file to measure TLS.\n' "$PROG" >&2
fi

bench_start
bench_machine_note
bench_make_ca "$bench_tmp/tls"
bench_generate "$bench_tmp/messages" "$max" "$seed"

# Dovecot logs ", TLS," in the login line of a session over TLS: proof that a run used it.
tls_logins()
{
    grep -c 'Login: .*, TLS,' -- "$1/dovecot.log" || true
}

# measure_tls LABEL N RUN OUTPUT DOVECOT_DIR COMMAND...: a timed run that must log in over TLS.
measure_tls()
{
    local label=$1 n=$2 run=$3 output=$4 dir=$5 before
    shift 5
    before=$(tls_logins "$dir")
    bench_measure "$label" "$n" "$run" "$output" "$@"
    (($(tls_logins "$dir") == before + 1)) || die "$label run $run on $n messages did not log in over TLS"
}

vantro_plain=() vantro_tls_cmd=() poplib_plain=() poplib_tls=()
for n in "${counts[@]}"; do
    pop=$bench_tmp/pop-$n
    bench_server "$pop" --tls "$bench_tmp/tls/server.pem" "$bench_tmp/tls/server.key" --tls-port 0
    bench_fill "$pop" "$n" "$bench_tmp/messages"
    plain=127.0.0.1:$BENCH_PORT
    secure=pop3s://127.0.0.1:$BENCH_TLS_PORT
    bench_vantro_command vantro_plain "$VANTRO" "$plain"
    bench_vantro_command vantro_tls_cmd "$VANTRO" "$secure" --ca-file "$bench_tmp/tls/ca.pem"
    bench_poplib_command poplib_plain "$plain"
    bench_poplib_command poplib_tls "$secure" --ca-file "$bench_tmp/tls/ca.pem"

    # An untimed session first: Dovecot moves the mail to cur/ and builds its index.
    "${poplib_plain[@]}" >/dev/null
    for ((run = 1; run <= runs; run++)); do
        bench_measure vantro-plain "$n" "$run" "$bench_tmp/out/vantro-plain-$n-$run.json" "${vantro_plain[@]}"
        if ((vantro_tls)); then
            measure_tls vantro-tls "$n" "$run" "$bench_tmp/out/vantro-tls-$n-$run.json" "$pop" "${vantro_tls_cmd[@]}"
        fi
        bench_measure poplib-plain "$n" "$run" "$bench_tmp/out/poplib-plain-$n-$run.json" "${poplib_plain[@]}"
        measure_tls poplib-tls "$n" "$run" "$bench_tmp/out/poplib-tls-$n-$run.json" "$pop" "${poplib_tls[@]}"
    done
    bench_stop_server "$pop"
    rm -rf -- "$pop"
done

python3 - "$bench_tmp/results.tsv" "$vantro_tls" <<'EOF'
import json, statistics, sys

results, vantro_tls = sys.argv[1], sys.argv[2] == "1"
ok = True
by = {}
for line in open(results):
    n, label, run, wall, rss, user, system, output = line.rstrip("\n").split("\t")
    n = int(n)
    data = json.load(open(output))
    listed = len(data["messages"]) if label.startswith("vantro") else data["top_ok"]
    if data["total"] != n or listed != n:
        print(f"{label} run {run} on {n} messages: total {data['total']}, listed {listed}", file=sys.stderr)
        ok = False
    by.setdefault((n, label), []).append((float(wall), float(user) + float(system), int(rss), data.get("bytes")))

MiB = 1024 * 1024
counts = sorted({n for n, _ in by})
labels = ["vantro-plain", "vantro-tls", "poplib-plain", "poplib-tls"]
wall = {}
print()
print(f"{'messages':>8}  {'client':<13} {'wall s (median)':>15}  {'runs':<23} {'CPU s':>6} {'peak RSS MiB':>12}")
for n in counts:
    for label in labels:
        if (n, label) not in by:
            continue
        rows = by[(n, label)]
        wall[(n, label)] = statistics.median(r[0] for r in rows)
        cpu = statistics.median(r[1] for r in rows)
        rss = statistics.median(r[2] for r in rows) / 1024
        runs = " ".join(f"{r[0]:.2f}" for r in rows)
        print(f"{n:>8}  {label:<13} {wall[(n, label)]:>15.3f}  {runs:<23} {cpu:>6.2f} {rss:>12.1f}")
    retrieved = by[(n, "poplib-plain")][0][3]
    print(f"{'':>8}  retrieved: {retrieved / MiB:.1f} MiB of TOP replies")

print()
print("Targets")
for n in counts:
    for client in ("vantro", "poplib"):
        if (n, f"{client}-tls") not in wall:
            continue
        ratio = wall[(n, f"{client}-tls")] / wall[(n, f"{client}-plain")]
        verdict = ("met" if ratio < 1.3 else "MISSED") if client == "vantro" else "for comparison"
        print(f"  {n:>6} messages: {client} wall TLS / plain = {ratio:.2f} (target < 1.30: {verdict})")
for small, large in zip(counts, counts[1:]):
    allowed = 1.1 * large / small
    for label in labels:
        if (large, label) in wall and (small, label) in wall:
            ratio = wall[(large, label)] / wall[(small, label)]
            verdict = ("met" if ratio <= allowed else "MISSED") if label.startswith("vantro") else "for comparison"
            print(f"  {label} wall {large} / {small} messages = {ratio:.2f} (linear: <= {allowed:.1f}: {verdict})")
if not vantro_tls:
    print("  Vantro over TLS: NOT MEASURED - this Vantro has no --ca-file option, so it cannot trust the test CA.")
    ok = False
sys.exit(0 if ok else 1)
EOF
