#!/usr/bin/env bash
# A full check over a long link: Vantro and Python's poplib (sequential TOP commands) reach a
# private Dovecot through bench/linksim, a proxy that delays every piece by 25 ms each way (50 ms
# round trip) and limits each direction to 100 Mbit/s. Two parts:
#   full:    one headless check of 300 and of 1,000 generated messages, Vantro against poplib,
#            and against the time the bytes need at that rate plus a few round trips;
#   recheck: 10,000 messages, a check, two new messages delivered, a second check in the same
#            process (bench/recheck_bench, the window program's way of checking again), with
#            the bytes each check received, against one UIDL listing over the same link.
# A benchmark, not a test: it prints tables and how the figures compare with the targets, and
# exits 0 whatever they are (1 when a run fails or miscounts).
#
# Usage: bench/link-bench.sh [--runs N] [--sizes "300 1000"] [--recheck-size 10000] [--delay-ms 25]
#            [--rate-mbit 100] [--round-trips 8] [--seed S] [--build DIR] [--no-build]
#            [--no-full] [--no-recheck]
set -euo pipefail

readonly PROG=${0##*/}
# shellcheck source=bench/bench-lib.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/bench-lib.sh"

runs=3
sizes="300 1000"
recheck_size=10000
delay_ms=25
rate_mbit=100
# Round trips a check cannot avoid, whatever it pipelines: connection and greeting, USER, pass,
# stat, CAPA, UIDL, the first TOP, quit.
round_trips=8
seed=20240611
build=$bench_root/build-bench
do_build=1
do_full=1
do_recheck=1

while (($#)); do
    case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --sizes) sizes=${2:?}; shift 2 ;;
    --recheck-size) recheck_size=${2:?}; shift 2 ;;
    --delay-ms) delay_ms=${2:?}; shift 2 ;;
    --rate-mbit) rate_mbit=${2:?}; shift 2 ;;
    --round-trips) round_trips=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --no-full) do_full=0; shift ;;
    --no-recheck) do_recheck=0; shift ;;
    -h | --help)
        sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) die "unknown argument '$1' (see --help)" ;;
    esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a whole number above 0"
[[ $seed =~ ^[0-9]+$ ]] || die "--seed needs a whole number"
[[ $recheck_size =~ ^[1-9][0-9]*$ ]] || die "--recheck-size needs a message count"
[[ $delay_ms =~ ^[0-9]+([.][0-9]+)?$ ]] || die "--delay-ms needs a number"
[[ $rate_mbit =~ ^[0-9]+([.][0-9]+)?$ ]] || die "--rate-mbit needs a number (0: no limit)"
[[ $round_trips =~ ^[0-9]+$ ]] || die "--round-trips needs a whole number"
read -r -a counts <<<"$sizes"
((do_full == 0 || ${#counts[@]} > 0)) || die "--sizes is empty"
max=0
if ((do_full)); then
    for n in "${counts[@]}"; do
        [[ $n =~ ^[1-9][0-9]*$ ]] || die "a size must be a message count: '$n'"
        ((n > max)) && max=$n
    done
fi
# The recheck needs two messages more than its mailbox holds: the new mail.
((do_recheck == 0 || recheck_size + 2 <= max)) || max=$((recheck_size + 2))

((!do_build)) || bench_build "$build" vantro linksim recheck_bench
readonly VANTRO=$build/src/vantro LINKSIM=$build/bench/linksim RECHECK=$build/bench/recheck_bench
for binary in "$VANTRO" "$LINKSIM" "$RECHECK"; do
    [[ -x $binary ]] || die "no program at '$binary' (build the targets vantro, linksim and recheck_bench)"
done

bench_start
bench_machine_note
printf 'Link: %s ms each way (%s ms round trip), %s Mbit/s each way\n' "$delay_ms" \
    "$(python3 -c "print(2 * float('$delay_ms'))")" "$rate_mbit"
bench_generate "$bench_tmp/messages" "$max" "$seed"
all=("$bench_tmp"/messages/msg-*.eml)

# Waits until linksim has written the statistics line of the connection just ended (the client's
# end of stream is still on the link for one delay) and appends it, with the run, to link.tsv.
record_link()
{
    local stats=$1 n=$2 label=$3 run=$4 lines=$5 i
    for ((i = 0; i < 200; i++)); do
        (($(wc -l <"$stats") >= lines)) && break
        sleep 0.05
    done
    (($(wc -l <"$stats") >= lines)) || die "linksim wrote no statistics for $label run $run"
    printf '%s\t%s\t%s\t%s\n' "$n" "$label" "$run" "$(sed -n "${lines}p" "$stats")" >>"$bench_tmp/link.tsv"
}

: >"$bench_tmp/link.tsv"
vantro_cmd=() poplib_cmd=()
if ((do_full)); then
    for n in "${counts[@]}"; do
        pop=$bench_tmp/pop-$n
        bench_server "$pop"
        bench_fill "$pop" "$n" "$bench_tmp/messages"
        # An untimed session first, straight to Dovecot: it moves the mail to cur/ and builds its index.
        bench_poplib_command poplib_cmd "127.0.0.1:$BENCH_PORT"
        "${poplib_cmd[@]}" >/dev/null

        stats=$bench_tmp/linksim-$n.jsonl
        : >"$stats"
        bench_linksim "$LINKSIM" "$BENCH_PORT" "$delay_ms" "$rate_mbit" "$stats"
        bench_vantro_command vantro_cmd "$VANTRO" "127.0.0.1:$LINKSIM_PORT"
        bench_poplib_command poplib_cmd "127.0.0.1:$LINKSIM_PORT"
        connections=0
        for ((run = 1; run <= runs; run++)); do
            bench_measure vantro "$n" "$run" "$bench_tmp/out/vantro-$n-$run.json" "${vantro_cmd[@]}"
            record_link "$stats" "$n" vantro "$run" $((++connections))
            bench_measure poplib "$n" "$run" "$bench_tmp/out/poplib-$n-$run.json" "${poplib_cmd[@]}"
            record_link "$stats" "$n" poplib "$run" $((++connections))
        done
        bench_stop_server "$pop"
        rm -rf -- "$pop"
    done
fi

recheck_json=""
uidl_json=""
if ((do_recheck)); then
    pop=$bench_tmp/pop-recheck
    bench_server "$pop"
    bench_fill "$pop" "$recheck_size" "$bench_tmp/messages"
    bench_poplib_command poplib_cmd "127.0.0.1:$BENCH_PORT"
    "${poplib_cmd[@]}" >/dev/null
    stats=$bench_tmp/linksim-recheck.jsonl
    : >"$stats"
    bench_linksim "$LINKSIM" "$BENCH_PORT" "$delay_ms" "$rate_mbit" "$stats"
    printf 'Recheck: two checks of %s messages through the link, two new messages between them...\n' "$recheck_size"
    recheck_json=$bench_tmp/out/recheck.json
    bench_measure recheck "$recheck_size" 1 "$recheck_json" \
        "$RECHECK" --server "127.0.0.1:$LINKSIM_PORT" --user "$BENCH_USER" --password-file "$bench_tmp/password" \
        --checks 2 -- "$SANDBOX" deliver "$pop" "$BENCH_USER" "${all[@]:recheck_size:2}"
    # What listing the unique ids costs over the same link, for the second check to be held against.
    uidl_json=$bench_tmp/out/uidl.json
    bench_poplib_command poplib_cmd "127.0.0.1:$LINKSIM_PORT" --uidl
    bench_measure uidl "$recheck_size" 1 "$uidl_json" "${poplib_cmd[@]}"
    bench_stop_server "$pop"
fi

python3 - "$bench_tmp/results.tsv" "$bench_tmp/link.tsv" "$delay_ms" "$rate_mbit" "$round_trips" \
    "$recheck_size" "$LINKSIM_REALTIME" <<'EOF'
import json, statistics, sys

results, link, delay_ms, rate_mbit, round_trips, recheck_size, realtime = sys.argv[1:8]
rtt = 2 * float(delay_ms) / 1000
rate = float(rate_mbit) * 1e6
round_trips, recheck_size = int(round_trips), int(recheck_size)
ok = True

runs = {}
for line in open(results):
    n, label, run, wall, rss, user, system, output = line.rstrip("\n").split("\t")
    runs[(int(n), label, int(run))] = {"wall": float(wall), "cpu": float(user) + float(system), "output": output}
links = {}
for line in open(link):
    n, label, run, stats = line.rstrip("\n").split("\t")
    links[(int(n), label, int(run))] = json.loads(stats)

late_max = max((s["late_ms_max"] for s in links.values()), default=0)
pieces = sum(s["pieces"] for s in links.values())
late_mean = sum(s["late_ms_mean"] * s["pieces"] for s in links.values()) / pieces if pieces else 0
print()
print(f"linksim {'with real-time priority' if realtime == '1' else 'at normal priority'}: pieces left "
      f"{late_mean:.3f} ms after they were due on average, the latest {late_max:.2f} ms")

full = sorted({n for n, label, _ in runs if label in ("vantro", "poplib")})
summary = {}
if full:
    print()
    print(f"{'messages':>8}  {'client':<7} {'wall s (median)':>15}  {'runs':<26} {'MiB down':>9} {'MiB up':>7}")
    for n in full:
        for label in ("vantro", "poplib"):
            keys = sorted(k for k in runs if k[0] == n and k[1] == label)
            for key in keys:
                data = json.load(open(runs[key]["output"]))
                listed = len(data["messages"]) if label == "vantro" else data["top_ok"]
                if data["total"] != n or listed != n or links[key]["reset"]:
                    print(f"{label} run {key[2]} on {n} messages: total {data['total']}, listed {listed}, "
                          f"reset {links[key]['reset']} {links[key]['why']}", file=sys.stderr)
                    ok = False
            walls = [runs[k]["wall"] for k in keys]
            down = statistics.median(links[k]["server_to_client"] for k in keys)
            up = statistics.median(links[k]["client_to_server"] for k in keys)
            summary[(n, label)] = (statistics.median(walls), down, up)
            print(f"{n:>8}  {label:<7} {statistics.median(walls):>15.3f}  {' '.join(f'{w:.2f}' for w in walls):<26} "
                  f"{down / 2**20:>9.2f} {up / 2**20:>7.3f}")

    print()
    print("Targets (full check)")
    for n in full:
        vw, down, up = summary[(n, "vantro")]
        pw = summary[(n, "poplib")][0]
        bytes_time = max(down, up) * 8 / rate if rate > 0 else 0
        floor = bytes_time + round_trips * rtt
        print(f"  {n:>6} messages: wall vantro / poplib = {vw / pw:.3f} (target <= 0.10: {'met' if vw <= 0.1 * pw else 'MISSED'}); "
              f"poplib {pw:.2f} s = {pw / n * 1000:.1f} ms a message")
        print(f"  {'':>6}           the bytes' time {bytes_time:.3f} s + {round_trips} round trips {round_trips * rtt:.3f} s "
              f"= {floor:.3f} s; vantro / that = {vw / floor:.2f} (target <= 1.5: {'met' if vw <= 1.5 * floor else 'MISSED'})")

if (recheck_size, "recheck", 1) in runs:
    data = json.load(open(runs[(recheck_size, "recheck", 1)]["output"]))
    uidl = json.load(open(runs[(recheck_size, "uidl", 1)]["output"]))
    uidl_session = runs[(recheck_size, "uidl", 1)]["wall"]
    checks = data["checks"]
    print()
    print(f"Recheck: {recheck_size} messages, then 2 new ones, two checks in one process")
    print(f"{'check':>5}  {'outcome':<10} {'wall s':>8} {'CPU s':>6} {'MiB received':>12} {'bytes sent':>10} {'total':>6} {'new':>5} {'rows':>6}")
    for i, c in enumerate(checks, 1):
        print(f"{i:>5}  {c['outcome']:<10} {c['seconds']:>8.3f} {c['cpu_seconds']:>6.2f} {c['bytes_received'] / 2**20:>12.2f} "
              f"{int(c['bytes_sent']):>10} {c['total']:>6} {c['fresh']:>5} {c['rows']:>6}")
    expected = [recheck_size, recheck_size + 2]
    for c, total in zip(checks, expected):
        if c["outcome"] != "completed" or c["total"] != total or c["rows"] != total:
            ok = False
            print(f"  a check did not complete with {total} messages and rows", file=sys.stderr)
    print(f"  one UIDL listing over the link: {uidl['uidl_seconds']:.3f} s ({uidl['uidl_bytes'] / 2**20:.2f} MiB), "
          f"a whole poplib session with it: {uidl_session:.3f} s")
    if len(checks) == 2 and checks[0]["bytes_received"] > 0:
        share = checks[1]["bytes_received"] / checks[0]["bytes_received"]
        print()
        print("Targets (recheck)")
        print(f"  bytes of the second check / the first = {share * 100:.2f} % (target <= 2 %: {'met' if share <= 0.02 else 'MISSED'})")
        print(f"  second check {checks[1]['seconds']:.3f} s against a session that lists the unique ids "
              f"{uidl_session:.3f} s: {checks[1]['seconds'] / uidl_session:.2f} x (target: close to 1)")
sys.exit(0 if ok else 1)
EOF
