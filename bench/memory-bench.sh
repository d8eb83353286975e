#!/usr/bin/env bash
# Peak memory of Vantro against hostile POP3 servers (bench/hostile_pop3.py): a server that
# answers -ERR and then floods the window program while its failure box is open, a mailbox whose
# every TOP reply is 15 MB, 50,000 small messages, and a STAT count of 2^31 - 1. A benchmark,
# not a test: it prints the figures and how they compare with the bounds, and exits 0 whatever
# they are (1 only when a run could not be made).
#
# Usage: bench/memory-bench.sh [--cases "base quiet flood flood-user flood-raw large many huge-count"]
#            [--flood-seconds 20] [--large-count 60] [--large-size 15000000] [--many 50000]
#            [--huge-timeout 300] [--no-text] [--display offscreen|xvfb] [--build DIR] [--no-build]
set -euo pipefail

readonly PROG=${0##*/}
# shellcheck source=bench/bench-lib.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/bench-lib.sh"

cases="base quiet flood flood-user flood-raw large many huge-count"
flood_seconds=20
large_count=60
large_size=15000000
many=50000
huge_timeout=300
text_runs=1
display=offscreen
build=$bench_root/build-bench
do_build=1

while (($#)); do
    case $1 in
    --cases) cases=${2:?}; shift 2 ;;
    --flood-seconds) flood_seconds=${2:?}; shift 2 ;;
    --large-count) large_count=${2:?}; shift 2 ;;
    --large-size) large_size=${2:?}; shift 2 ;;
    --many) many=${2:?}; shift 2 ;;
    --huge-timeout) huge_timeout=${2:?}; shift 2 ;;
    --no-text) text_runs=0; shift ;;
    --display) display=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h | --help)
        sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) die "unknown argument '$1' (see --help)" ;;
    esac
done
for value in "$flood_seconds" "$large_count" "$large_size" "$many" "$huge_timeout"; do
    [[ $value =~ ^[1-9][0-9]*$ ]] || die "every count, size and time needs a whole number above 0: '$value'"
done
[[ $display == offscreen || $display == xvfb ]] || die "--display is offscreen or xvfb"
for case_name in $cases; do
    [[ " base quiet flood flood-user flood-raw large many huge-count " == *" $case_name "* ]] || die "no case '$case_name'"
done

wants()
{
    [[ " $cases " == *" $1 "* ]]
}

((!do_build)) || bench_build "$build" vantro
readonly VANTRO=$build/src/vantro
[[ -x $VANTRO ]] || die "no Vantro binary at '$VANTRO' (build it, or pass --build DIR)"
readonly HOSTILE=$bench_root/bench/hostile_pop3.py
readonly SAMPLER=$bench_root/bench/rss_sampler.py

bench_start
bench_machine_note
mkdir -- "$bench_tmp/runs"
: >"$bench_tmp/runs/list"

# The window program runs offscreen; with --display xvfb it runs on a private Xvfb instead, where
# the windows it shows (the failure box among them) can be listed.
window_env=(QT_QPA_PLATFORM=offscreen)
if [[ $display == xvfb ]]; then
    if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
        die "--display xvfb needs Xvfb and xdotool"
    fi
    for ((n = 90; n < 190; n++)); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    bench_pids+=("$!")
    window_env=(DISPLAY=":$n")
    for ((i = 0; i < 50; i++)); do
        [[ -e /tmp/.X11-unix/X$n ]] && break
        sleep 0.1
    done
    [[ -e /tmp/.X11-unix/X$n ]] || die "Xvfb did not start on :$n"
fi

# hostile_start RUN_DIR MODE [ARGS...]: the hostile server on a free port; sets HOSTILE_PORT and
# HOSTILE_PID.
hostile_start()
{
    local dir=$1
    shift
    "$BENCH_PYTHON" "$HOSTILE" "$@" --stats "$dir/server.jsonl" >"$dir/server.out" 2>&1 &
    HOSTILE_PID=$!
    bench_pids+=("$HOSTILE_PID")
    local i
    for ((i = 0; i < 100; i++)); do
        HOSTILE_PORT=$(head -n 1 -- "$dir/server.out" 2>/dev/null || true)
        [[ $HOSTILE_PORT =~ ^[0-9]+$ ]] && return 0
        kill -0 "$HOSTILE_PID" 2>/dev/null || break
        sleep 0.05
    done
    cat -- "$dir/server.out" >&2
    die "the hostile server did not start"
}

hostile_stop()
{
    kill -TERM "$HOSTILE_PID" 2>/dev/null || true
    wait "$HOSTILE_PID" 2>/dev/null || true
}

new_run()
{
    RUN=$bench_tmp/runs/$1
    mkdir -p -- "$RUN"
    printf '%s\n' "$1" >>"$bench_tmp/runs/list"
    printf '%s\n' "$2" >"$RUN/kind"
}

# window_run LABEL SECONDS MODE [ARGS...]: the window program with a stored account pointing at
# the hostile server and no automatic checks: its first check starts at load (as a check the
# user asked for, so a failure opens a box). After SECONDS it reads VmHWM and ends the program
# with SIGTERM.
window_run()
{
    local label=$1 seconds=$2
    shift 2
    new_run "$label" window
    hostile_start "$RUN" "$@"
    local config=$RUN/config
    mkdir -m 0700 -- "$config" "$config/Vantro"
    cat >"$config/Vantro/Vantro.ini" <<EOF
[Startup]
Server=127.0.0.1:$HOSTILE_PORT
User=$BENCH_USER
Pass=$STORED_PASS
Interval=0
SoundFile=$bench_tmp/no-such-sound.wav
EOF
    printf 'Window program, %s: %s s...\n' "$label" "$seconds"
    local t0 pid sampler
    t0=$(now)
    env "${window_env[@]}" XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$bench_tmp/runtime" \
        VANTRO_SESSION_LOG="$RUN/session.log" "$VANTRO" >"$RUN/program.out" 2>&1 &
    pid=$!
    bench_pids+=("$pid")
    "$BENCH_PYTHON" "$SAMPLER" "$pid" "$RUN/samples" --interval 0.25 &
    sampler=$!
    printf '%s\n' "$t0" >"$RUN/started"
    sleep "$seconds"
    if ! grep -E '^(VmHWM|VmRSS)' "/proc/$pid/status" >"$RUN/status" 2>/dev/null; then
        printf 'the program ended before %s s\n' "$seconds" >"$RUN/ended-early"
    fi
    find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l >"$RUN/fds" || true
    if [[ $display == xvfb ]]; then
        local w name size
        for w in $(DISPLAY=${window_env[0]#DISPLAY=} xdotool search --onlyvisible --name '.' 2>/dev/null); do
            name=$(DISPLAY=${window_env[0]#DISPLAY=} xdotool getwindowname "$w" 2>/dev/null) || continue
            size=$(DISPLAY=${window_env[0]#DISPLAY=} xdotool getwindowgeometry "$w" 2>/dev/null |
                sed -n 's/^ *Geometry: //p')
            printf '"%s" %s\n' "$name" "$size"
        done >"$RUN/windows"
    fi
    local t1 i code=""
    t1=$(now)
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        printf 'no end within 10 s of SIGTERM\n' >"$RUN/term"
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    else
        wait "$pid" && code=0 || code=$?
        printf 'ended %s s after SIGTERM, exit status %s\n' "$(elapsed "$t1" "$(now)")" "$code" >"$RUN/term"
    fi
    wait "$sampler" || true
    hostile_stop
}

# headless_run LABEL TIMEOUT OUTPUT(json|text) MODE [ARGS...]: one headless check under GNU time.
headless_run()
{
    local label=$1 timeout=$2 output=$3
    shift 3
    new_run "$label" headless
    printf '%s\n' "$output" >"$RUN/output"
    hostile_start "$RUN" "$@"
    local -a vantro_cmd=()
    bench_vantro_command vantro_cmd "$VANTRO" "127.0.0.1:$HOSTILE_PORT"
    # bench_vantro_command asks for JSON and a long time-out; the run's own bound replaces it.
    local -a cmd=()
    local arg skip=0
    for arg in "${vantro_cmd[@]}"; do
        if ((skip)); then skip=0; continue; fi
        case $arg in
        --json) [[ $output == json ]] && cmd+=("$arg") ;;
        --timeout) skip=1 ;;
        *) cmd+=("$arg") ;;
        esac
    done
    cmd+=(--timeout "$timeout")
    printf 'Headless, %s (%s output, --timeout %s)...\n' "$label" "$output" "$timeout"
    local t0 tpid sampler code=0
    t0=$(now)
    /usr/bin/time -f '%M %e %U %S' -o "$RUN/usage" "${cmd[@]}" >"$RUN/out" 2>"$RUN/err" &
    tpid=$!
    "$BENCH_PYTHON" "$SAMPLER" "$tpid" "$RUN/samples" --parent &
    sampler=$!
    wait "$tpid" || code=$?
    printf '%s\n' "$code" >"$RUN/exit"
    printf '%s\n' "$t0" >"$RUN/started"
    wait "$sampler" || true
    hostile_stop
}

STORED_PASS=$("$bench_root/scripts/stored-password" <"$bench_tmp/password") ||
    die "could not make the stored form of the password (openssl with DES is needed)"

# Baselines: one small message headless, and the window program with its failure box open and no
# flood.
! wants base || headless_run base 60 json many --count 1
! wants quiet || window_run quiet "$flood_seconds" flood --seconds 0
! wants flood || window_run flood "$flood_seconds" flood --seconds "$((flood_seconds + 10))"
! wants flood-user || window_run flood-user "$flood_seconds" flood --flood-after user --seconds "$((flood_seconds + 10))"
# No greeting line at all: the line bound (64 KiB) ends the wait for it.
! wants flood-raw || window_run flood-raw "$flood_seconds" flood --flood-after start --seconds "$((flood_seconds + 10))"
! wants large || headless_run large 600 json large --count "$large_count" --size "$large_size"
if wants many; then
    headless_run many 600 json many --count "$many"
    ((!text_runs)) || headless_run many-text 600 text many --count "$many"
fi
# Pipelined, so that the bound is reached in seconds rather than minutes.
if wants huge-count; then
    headless_run huge-count "$huge_timeout" json huge-count --capa pipelining
    ((!text_runs)) || headless_run huge-count-text "$huge_timeout" text huge-count --capa pipelining
fi

"$BENCH_PYTHON" - "$bench_tmp/runs" "$flood_seconds" "$large_count" "$large_size" "$many" "$huge_timeout" <<'EOF'
import json, os, re, sys

runs_dir, flood_seconds, large_count, large_size, many, huge_timeout = sys.argv[1], *map(int, sys.argv[2:])
MiB = 1024 * 1024
settle = max(2.0, flood_seconds / 4)


def read(run, name, default=""):
    try:
        with open(os.path.join(runs_dir, run, name)) as f:
            return f.read().strip()
    except FileNotFoundError:
        return default


def samples(run):
    rows = []
    for line in read(run, "samples").splitlines():
        t, rss, hwm = line.split()
        rows.append((float(t), int(rss) * 1024, int(hwm) * 1024))
    return rows


def server(run):
    return [json.loads(line) for line in read(run, "server.jsonl").splitlines() if line]


def rows_kept(run):
    path = os.path.join(runs_dir, run, "out")
    if read(run, "output") == "text":
        with open(path, "rb") as f:
            return max(sum(1 for _ in f) - 1, 0)
    count, tail = 0, b""
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            data = tail + chunk
            count += data.count(b'"number":')
            tail = data[-8:]  # a name cut by the chunk's end is counted with the next chunk
    return count


def status_of(run):
    out = read(run, "out")
    if read(run, "output") == "json":
        m = re.search(r'"status":"((?:[^"\\]|\\.)*)","total":(-?\d+)\}\s*$', out[-4096:])
        return (m.group(1), int(m.group(2))) if m else ("(no JSON on standard output)", None)
    first = out.split("\n", 1)[0] if out else "(nothing on standard output)"
    return first, None


def mib(b):
    return f"{b / MiB:.1f} MiB"


results = {}
print()
print("Results")
for run in read("", "list").split():
    kind = read(run, "kind")
    s = samples(run)
    srv = server(run)
    if kind == "window":
        status = dict(line.split(":", 1) for line in read(run, "status").splitlines())
        hwm = int(status["VmHWM"].split()[0]) * 1024 if status else None
        rss = int(status["VmRSS"].split()[0]) * 1024 if status else None
        t0 = float(read(run, "started"))
        # Resident memory from a quarter of the wait (at least 2 s) after the start, when the check is
        # over and the box has been painted, to the end of the wait.
        course = [r for t, r, _ in s if t - t0 >= settle]
        session = read(run, "session.log").splitlines()
        results[run] = dict(kind=kind, hwm=hwm, rss=rss, course=course, server=srv, fds=read(run, "fds"),
                            term=read(run, "term"), windows=read(run, "windows"), session=session,
                            early=read(run, "ended-early"))
        sent = sum(c["bytes_out"] for c in srv)
        ends = ", ".join(f"{c['end']} after {c['seconds']} s" for c in srv) or "no connection"
        print(f"  {run:<16} window  VmHWM {mib(hwm) if hwm else '-'} at {flood_seconds} s, VmRSS {mib(rss) if rss else '-'}"
              f"; RSS from {settle:g} s to {flood_seconds} s: {mib(min(course)) if course else '-'} .. "
              f"{mib(max(course)) if course else '-'}; {results[run]['fds']} fds")
        print(f"  {'':<16}         server sent {sent:,} bytes over {len(srv)} connection(s) ({ends}); "
              f"{results[run]['term']}")
        shown = [line if len(line) <= 60 else f"{line[:40]}... ({len(line):,} characters)" for line in session[:4]]
        print(f"  {'':<16}         session log: {' | '.join(shown)}")
        if results[run]["windows"]:
            print(f"  {'':<16}         windows shown at {flood_seconds} s: {' | '.join(results[run]['windows'].splitlines())}")
        if results[run]["early"]:
            print(f"  {'':<16}         {results[run]['early']}")
    else:
        usage = read(run, "usage").splitlines()[-1].split()
        peak, wall = int(usage[0]) * 1024, float(usage[1])
        cpu = float(usage[2]) + float(usage[3])
        status, total = status_of(run)
        kept = rows_kept(run)
        closed = max((c.get("closed_at", 0) for c in srv), default=0)
        at_close = [r for t, r, _ in s if t <= closed]
        rss_close = at_close[-1] if at_close else None
        results[run] = dict(kind=kind, peak=peak, wall=wall, cpu=cpu, status=status, total=total, kept=kept,
                            exit=read(run, "exit"), err=read(run, "err"), server=srv, rss_close=rss_close)
        tops = sum(c["tops"] for c in srv)
        sent = sum(c["bytes_out"] for c in srv)
        ends = ", ".join(f"{c['end']} after {c['seconds']} s" for c in srv)
        print(f"  {run:<16} headless peak RSS {mib(peak)}, {wall:.1f} s wall, {cpu:.1f} s CPU, exit {results[run]['exit']}; "
              f"status \"{status}\", total {total}, rows kept {kept:,}")
        print(f"  {'':<16}          RSS when the server saw the connection close: {mib(rss_close) if rss_close else '-'}; "
              f"server: {tops:,} TOP replies, {sent / MiB:,.1f} MiB sent ({ends})")
        err = " / ".join(line for line in results[run]["err"].splitlines() if line)
        if err:
            print(f"  {'':<16}          standard error: {err}")

print()
print("Bounds (the old code's figures from the issue in brackets)")
verdicts = []


def target(name, passed, detail):
    verdicts.append(passed)
    print(f"  {'pass' if passed else 'MISS'}  {name}: {detail}")


base = results.get("base", {}).get("peak")
quiet = results.get("quiet")
for run in ("flood", "flood-user", "flood-raw"):
    flood = results.get(run)
    if not (quiet and flood and quiet["hwm"] and flood["hwm"]):
        continue
    growth = flood["hwm"] - quiet["hwm"]
    target(f"{run}: peak within 2 MiB of the box without a flood (read buffer bound 1 MiB)", growth <= 2 * MiB,
           f"VmHWM {mib(flood['hwm'])} against {mib(quiet['hwm'])} ({growth / MiB:+.1f} MiB) after {flood_seconds} s "
           f"[2.6 GB after 25 s]")
    course = flood["course"]
    if course:
        target(f"{run}: memory flat while the box is open", max(course) - course[0] <= 1 * MiB,
               f"RSS {mib(course[0])} at {settle:g} s, highest {mib(max(course))} up to {flood_seconds} s")
    target(f"{run}: the program ends on SIGTERM with the box open", flood["term"].startswith("ended"), flood["term"])
if base and "large" in results:
    r = results["large"]
    bound = base + 16 * MiB + r["kept"] * MiB
    target(f"large: peak under the base + one reply (16 MiB) + 1 MiB per stored block", r["peak"] <= bound,
           f"{mib(r['peak'])} for {r['kept']} rows of {large_size / 1e6:g} MB (bound {mib(bound)}, base {mib(base)}) "
           f"[968 MB for 60 x 15 MB]")
    target("large: every row kept, check completed", r["kept"] == large_count and r["exit"] == "0",
           f"{r['kept']} rows, exit {r['exit']}, \"{r['status']}\"")
for run, old in (("many", "[1.41 GB for 50,000 small]"), ("many-text", "")):
    if base and run in results:
        r = results[run]
        target(f"{run}: peak under the base + the header list bound (512 MiB)", r["peak"] <= base + 512 * MiB,
               f"{mib(r['peak'])} for {r['kept']:,} rows ({r['wall']:.1f} s) {old}".rstrip())
for run in ("huge-count", "huge-count-text"):
    if base and run in results:
        r = results[run]
        # The time-out's own message says the check was still running when it was given up.
        ended = r["exit"] != "" and "did not end within" not in r["err"]
        target(f"{run}: the check ends by itself, rows kept", ended and r["kept"] > 0,
               f"process ended after {r['wall']:.1f} s (--timeout {huge_timeout}), exit {r['exit']}, \"{r['status']}\", "
               f"{r['kept']:,} rows kept")
        target(f"{run}: peak under the base + the header list bound (512 MiB)", r["peak"] <= base + 512 * MiB,
               f"{mib(r['peak'])} (bound {mib(base + 512 * MiB)}); {mib(r['rss_close']) if r['rss_close'] else '-'} "
               f"when the connection closed [TOP without end]")
EOF
