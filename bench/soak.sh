#!/usr/bin/env bash
# Runs the window program (offscreen) against a private Dovecot for CHECKS checks, one at every
# 6-second tick (Interval -1), delivers a new message after every K-th check, and stops and
# restarts Dovecot once half way. Samples resident memory and open file descriptors after every
# check into a CSV and ends with pass or miss per target. Takes about CHECKS x 6 s (20 minutes):
# a negative interval is the program's own way to check at every tick, and the tick is 6 s.
#
# Usage: bench/soak.sh [--checks 200] [--initial 50] [--deliver-every 3] [--outage 30] [--seed S]
#                      [--csv FILE] [--build DIR] [--no-build] [--no-strace]
set -euo pipefail

readonly PROG=${0##*/}
# shellcheck source=bench/bench-lib.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/bench-lib.sh"

checks=200
initial=50
every=3
outage=30
seed=20240611
build=$bench_root/build-bench
csv=""
do_build=1
strace_opt=()

while (($#)); do
    case $1 in
    --checks) checks=${2:?}; shift 2 ;;
    --initial) initial=${2:?}; shift 2 ;;
    --deliver-every) every=${2:?}; shift 2 ;;
    --outage) outage=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --csv) csv=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --no-strace) strace_opt=(--no-strace); shift ;;
    -h | --help)
        sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) die "unknown argument '$1' (see --help)" ;;
    esac
done
if ! [[ $checks =~ ^[0-9]+$ ]] || ((checks < 25)); then
    die "--checks needs a whole number of at least 25"
fi
[[ $initial =~ ^[0-9]+$ ]] || die "--initial needs a whole number"
[[ $every =~ ^[1-9][0-9]*$ ]] || die "--deliver-every needs a whole number above 0"
[[ $outage =~ ^[1-9][0-9]*$ ]] || die "--outage needs a whole number of seconds above 0"
[[ $seed =~ ^[0-9]+$ ]] || die "--seed needs a whole number"
[[ -n $csv ]] || csv=$build/soak-samples.csv

((!do_build)) || bench_build "$build" vantro
readonly VANTRO=$build/src/vantro
[[ -x $VANTRO ]] || die "no Vantro binary at '$VANTRO' (build it, or pass --build DIR)"
mkdir -p -- "$(dirname -- "$csv")"
csv=$(cd -- "$(dirname -- "$csv")" && pwd)/${csv##*/}

bench_start
bench_machine_note

# The mailbox at the start, then one message per delivery (and one during the outage).
deliveries=$((checks / every + 2))
bench_generate "$bench_tmp/messages" "$((initial + deliveries))" "$seed"
pop=$bench_tmp/pop
bench_server "$pop"
((initial == 0)) || bench_fill "$pop" "$initial" "$bench_tmp/messages"

# The window program's settings: the bench account with its password in the stored form, a
# check at every tick, and a sound file that does not exist, so no alert plays.
stored=$("$bench_root/scripts/stored-password" <"$bench_tmp/password") ||
    die "could not make the stored form of the password (openssl with DES is needed)"
mkdir -m 0700 -- "$bench_tmp/config/Vantro"
cat >"$bench_tmp/config/Vantro/Vantro.ini" <<EOF
[Startup]
Server=127.0.0.1:$BENCH_PORT
User=$BENCH_USER
Pass=$stored
Interval=-1
SoundFile=$bench_tmp/no-such-sound.wav
EOF

session_log=$bench_tmp/session.log
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$bench_tmp/config XDG_RUNTIME_DIR=$bench_tmp/runtime \
    VANTRO_SESSION_LOG=$session_log "$VANTRO" >"$bench_tmp/vantro.out" 2>&1 &
vantro_pid=$!
bench_pids+=("$vantro_pid")
printf 'Vantro (pid %s) checks 127.0.0.1:%s every 6 s; samples go to %s\n' "$vantro_pid" "$BENCH_PORT" "$csv"

status=0
# In the background and waited for: a SIGTERM to this script then ends the soak at once (bash runs
# its trap only after a command in the foreground has ended).
"$BENCH_PYTHON" "$bench_root/bench/soak_monitor.py" --pid "$vantro_pid" --log "$session_log" --csv "$csv" \
    --sandbox "$SANDBOX" --pop "$pop" --port "$BENCH_PORT" --account "$BENCH_USER:$BENCH_PASS" \
    --user "$BENCH_USER" --messages "$bench_tmp/messages" --first "$initial" --checks "$checks" \
    --deliver-every "$every" --outage "$outage" "${strace_opt[@]}" &
monitor_pid=$!
bench_pids+=("$monitor_pid")
wait "$monitor_pid" || status=$?

# The program must end on SIGTERM like a desktop logout asks it to.
if kill -0 "$vantro_pid" 2>/dev/null; then
    t0=$(now)
    kill -TERM "$vantro_pid"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$vantro_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$vantro_pid" 2>/dev/null; then
        printf '  MISS  the program did not end within 10 s of SIGTERM\n'
        status=1
    else
        wait "$vantro_pid" && code=0 || code=$?
        printf '  ended %s s after SIGTERM (exit status %s)\n' "$(elapsed "$t0" "$(now)")" "$code"
    fi
else
    printf '  the program had ended before the soak was over; its output:\n'
    sed 's/^/    /' -- "$bench_tmp/vantro.out"
    status=1
fi
printf 'Program output (%s lines), most frequent first:\n' "$(wc -l <"$bench_tmp/vantro.out")"
sort -- "$bench_tmp/vantro.out" | uniq -c | sort -rn | head -n 8 | sed 's/^/  /'
exit "$status"
