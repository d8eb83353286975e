#!/usr/bin/env bash
# What a full check costs the machine on loopback: Vantro's CPU time (user + system), wall time and
# system calls (reads, writes, polls) for one headless check of 10,000 generated messages, against
# bench/pop3floor, a minimal sequential C client sending the same commands and throwing the replies
# away, on the same Dovecot in the same run. A benchmark, not a test: it prints a table and how
# the figures compare with the targets, and exits 0 whatever they are (1 when a run fails).
#
# Usage: bench/cpu-bench.sh [--runs N] [--size 10000] [--seed S] [--build DIR] [--no-build] [--no-strace]
set -euo pipefail

readonly PROG=${0##*/}
# shellcheck source=bench/bench-lib.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/bench-lib.sh"

runs=3
size=10000
seed=20240611
build=$bench_root/build-bench
do_build=1
do_strace=1

while (($#)); do
    case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --size) size=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --no-strace) do_strace=0; shift ;;
    -h | --help)
        sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) die "unknown argument '$1' (see --help)" ;;
    esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a whole number above 0"
[[ $seed =~ ^[0-9]+$ ]] || die "--seed needs a whole number"
[[ $size =~ ^[1-9][0-9]*$ ]] || die "--size needs a message count"
if ((do_strace)); then
    command -v strace >/dev/null || die "strace is needed for the system call counts (or pass --no-strace)"
fi

((!do_build)) || bench_build "$build" vantro pop3floor
readonly VANTRO=$build/src/vantro FLOOR=$build/bench/pop3floor
[[ -x $VANTRO ]] || die "no Vantro binary at '$VANTRO' (build it, or pass --build DIR)"
[[ -x $FLOOR ]] || die "no pop3floor at '$FLOOR' (build the target pop3floor with -DVANTRO_BENCH=ON)"

bench_start
bench_machine_note
bench_generate "$bench_tmp/messages" "$size" "$seed"
pop=$bench_tmp/pop
bench_server "$pop"
bench_fill "$pop" "$size" "$bench_tmp/messages"

vantro_cmd=()
bench_vantro_command vantro_cmd "$VANTRO" "127.0.0.1:$BENCH_PORT"
floor_cmd=("$FLOOR" --server "127.0.0.1:$BENCH_PORT" --user "$BENCH_USER" --password-file "$bench_tmp/password")

# An untimed session first: Dovecot moves the mail to cur/ and builds its index.
"${floor_cmd[@]}" >/dev/null
for ((run = 1; run <= runs; run++)); do
    bench_measure vantro "$size" "$run" "$bench_tmp/out/vantro-$run.json" "${vantro_cmd[@]}"
    bench_measure floor "$size" "$run" "$bench_tmp/out/floor-$run.json" "${floor_cmd[@]}"
done

# System calls in runs of their own: tracing slows a program down.
if ((do_strace)); then
    strace -f -c -o "$bench_tmp/out/vantro.strace" -- "${vantro_cmd[@]}" >/dev/null
    strace -f -c -o "$bench_tmp/out/floor.strace" -- "${floor_cmd[@]}" >/dev/null
fi
bench_stop_server "$pop"

python3 - "$bench_tmp/results.tsv" "$bench_tmp/out" "$size" <<'EOF'
import json, os, statistics, sys

results, folder, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
ok = True
by = {}
for line in open(results):
    n, label, run, wall, rss, user, system, output = line.rstrip("\n").split("\t")
    data = json.load(open(output))
    listed = len(data["messages"]) if label == "vantro" else data["top_ok"]
    if data["total"] != size or listed != size:
        print(f"{label} run {run}: total {data['total']}, listed {listed}, expected {size}", file=sys.stderr)
        ok = False
    by.setdefault(label, []).append(
        {"wall": float(wall), "user": float(user), "sys": float(system), "rss": int(rss), "bytes": data.get("bytes")})

FAMILIES = {
    "reads": {"read", "readv", "recvfrom", "recvmsg", "pread64", "preadv"},
    "writes": {"write", "writev", "sendto", "sendmsg", "sendmmsg", "pwrite64"},
    "polls": {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait", "epoll_pwait2"},
}

def syscalls(path):
    """Calls per family from the table of strace -c (its "calls" column is the fourth)."""
    counts = dict.fromkeys(list(FAMILIES) + ["all"], 0)
    if not os.path.exists(path):
        return None
    for row in open(path):
        fields = row.split()
        if len(fields) < 5 or not fields[0].replace(".", "").isdigit() or fields[-1] == "total":
            continue
        name, calls = fields[-1], int(fields[3])
        counts["all"] += calls
        for family, names in FAMILIES.items():
            if name in names:
                counts[family] += calls
    return counts

MiB = 1024 * 1024
retrieved = by["floor"][0]["bytes"]
print()
print(f"{size} messages, {retrieved / MiB:.1f} MiB of TOP replies")
print(f"{'client':<8} {'wall s':>8} {'CPU s':>7} {'user s':>7} {'sys s':>7} {'peak RSS MiB':>13}  runs (wall s)")
summary = {}
for label in ("vantro", "floor"):
    runs = by[label]
    med = lambda key: statistics.median(r[key] for r in runs)
    cpu = statistics.median(r["user"] + r["sys"] for r in runs)
    summary[label] = (med("wall"), cpu)
    walls = " ".join(f"{r['wall']:.2f}" for r in runs)
    print(f"{label:<8} {med('wall'):>8.3f} {cpu:>7.2f} {med('user'):>7.2f} {med('sys'):>7.2f} "
          f"{med('rss') / 1024:>13.1f}  {walls}")

traced = {label: syscalls(os.path.join(folder, f"{label}.strace")) for label in ("vantro", "floor")}
if all(traced.values()):
    print()
    print(f"{'client':<8} {'reads':>8} {'writes':>8} {'polls':>8} {'all calls':>10}   per message: reads writes polls")
    for label, c in traced.items():
        print(f"{label:<8} {c['reads']:>8} {c['writes']:>8} {c['polls']:>8} {c['all']:>10}   "
              f"{c['reads'] / size:>16.2f} {c['writes'] / size:>6.2f} {c['polls'] / size:>5.2f}")
    print("(whole process under strace -f -c: start-up and, for Vantro, every thread included)")

(vw, vc), (fw, fc) = summary["vantro"], summary["floor"]
print()
print("Targets")
print(f"  CPU of the check: {vc:.2f} s (target <= 0.65 s, half of the 1.3 s measured before pipelining: "
      f"{'met' if vc <= 0.65 else 'MISSED'}); the floor client: {fc:.2f} s")
print(f"  wall vantro / floor = {vw / fw:.2f} (target < 1.00: {'met' if vw < fw else 'MISSED'})")
sys.exit(0 if ok else 1)
EOF
