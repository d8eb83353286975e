# Shared pieces of the benchmark drivers in bench/ (sourced, not run): the build, a temporary
# folder that is removed at the end, Dovecot through scripts/dovecot-sandbox, generated mail,
# timed runs, a test CA and the link simulator. Whatever a driver starts here is stopped when it
# ends, however it ends. The driver sets PROG before sourcing this file.
# shellcheck shell=bash disable=SC2034 # the drivers use the variables set here

bench_root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
readonly bench_root
readonly SANDBOX=$bench_root/scripts/dovecot-sandbox
readonly BENCH_USER=bench
readonly BENCH_PASS=bench-pass-7

bench_tmp=""
bench_servers=() # sandbox folders started
bench_pids=() # background processes started (the link simulator)

die()
{
    printf '%s: %s\n' "$PROG" "$*" >&2
    exit 1
}

now()
{
    printf '%s\n' "${EPOCHREALTIME/,/.}"
}

elapsed()
{
    python3 -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.3f}")' "$1" "$2"
}

# shellcheck disable=SC2317 # reached through the traps
bench_cleanup()
{
    local status=$? dir pid
    trap - EXIT INT TERM
    for pid in "${bench_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    for dir in "${bench_servers[@]}"; do
        "$SANDBOX" stop "$dir" || true
    done
    [[ -z $bench_tmp ]] || rm -rf -- "$bench_tmp"
    exit "$status"
}

# Makes the temporary folder ($bench_tmp) with config/, runtime/, out/ and the password file, and
# sets the traps that clean up. In /tmp, not a private $TMPDIR: as root the mail user must reach
# the Maildirs.
bench_start()
{
    command -v python3 >/dev/null || die "python3 is needed"
    # The interpreter itself: "python3" may be a wrapper script (pyenv's shim) whose start-up
    # would be timed along with poplib.
    BENCH_PYTHON=$(python3 -c 'import sys; print(sys.executable)')
    [[ -x /usr/bin/time ]] || die "GNU time (/usr/bin/time, Debian package time) is needed"
    trap bench_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    bench_tmp=$(mktemp -d /tmp/vantro-bench.XXXXXX)
    ((EUID != 0)) || chmod 0711 -- "$bench_tmp"
    mkdir -m 0700 -- "$bench_tmp/config" "$bench_tmp/runtime" "$bench_tmp/out"
    printf '%s\n' "$BENCH_PASS" >"$bench_tmp/password"
    : >"$bench_tmp/results.tsv"
}

# bench_build BUILD_DIR TARGET...: a Release build of the targets (benchmarks on, tests off).
bench_build()
{
    local build=$1
    shift
    local -a launcher=()
    ! command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$bench_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_TESTS=OFF \
        -DVANTRO_BENCH=ON -DVANTRO_SANITIZE=OFF "${launcher[@]}" >/dev/null
    cmake --build "$build" --target "$@" -j2 >/dev/null
}

# bench_generate OUT COUNT SEED: generated mail, message i the same for the same seed.
bench_generate()
{
    local t0
    printf 'Generating %s messages (seed %s)...\n' "$2" "$3"
    t0=$(now)
    python3 "$bench_root/bench/make_messages.py" "$1" "$2" "$3"
    printf '  %s s, %s on disk\n' "$(elapsed "$t0" "$(now)")" "$(du -sh -- "$1" | cut -f1)"
}

# bench_server DIR [--tls CERT KEY --tls-port 0]: starts Dovecot for the bench user on a free
# port; sets BENCH_PORT (and BENCH_TLS_PORT).
bench_server()
{
    local dir=$1 ports
    shift
    bench_servers+=("$dir")
    ports=$("$SANDBOX" start "$dir" 0 "$BENCH_USER:$BENCH_PASS" "$@") || die "Dovecot did not start"
    read -r BENCH_PORT BENCH_TLS_PORT <<<"$ports"
}

bench_stop_server()
{
    "$SANDBOX" stop "$1"
}

# bench_fill DIR COUNT MESSAGE_FOLDER: delivers the first COUNT generated messages.
bench_fill()
{
    local dir=$1 n=$2 t0
    local -a files=("$3"/msg-*.eml)
    ((${#files[@]} >= n)) || die "only ${#files[@]} messages were generated, $n are needed"
    t0=$(now)
    "$SANDBOX" deliver "$dir" "$BENCH_USER" "${files[@]:0:n}"
    printf '%s messages: delivered in %s s\n' "$n" "$(elapsed "$t0" "$(now)")"
}

# bench_vantro_command ARRAY VANTRO SERVER [ARGS...]: sets ARRAY to the headless Vantro command
# for a server text, with settings and runtime folders of its own.
bench_vantro_command()
{
    local -n vantro_command_=$1
    local vantro=$2 server=$3
    shift 3
    vantro_command_=(env XDG_CONFIG_HOME="$bench_tmp/config" XDG_RUNTIME_DIR="$bench_tmp/runtime"
        "$vantro" --check-once --json --timeout 3600 --server "$server" --user "$BENCH_USER"
        --password-file "$bench_tmp/password" "$@")
}

# bench_poplib_command ARRAY SERVER [ARGS...]: the same dialogue with Python's poplib.
bench_poplib_command()
{
    local -n poplib_command_=$1
    local server=$2
    shift 2
    poplib_command_=("$BENCH_PYTHON" "$bench_root/bench/poplib_check.py" --server "$server" --user "$BENCH_USER"
        --password-file "$bench_tmp/password" "$@")
}

# bench_measure LABEL N RUN OUTPUT COMMAND...: runs the command, its standard output into OUTPUT,
# and appends a line to results.tsv: N, label, run, wall s, peak RSS KiB, user s, system s, OUTPUT.
bench_measure()
{
    local label=$1 n=$2 run=$3 output=$4
    shift 4
    local t0 t1 usage
    t0=$(now)
    if ! /usr/bin/time -f '%M %U %S' -o "$bench_tmp/usage" "$@" >"$output" 2>"$output.err"; then
        printf '%s: %s failed on %s messages (run %s):\n' "$PROG" "$label" "$n" "$run" >&2
        cat -- "$output.err" >&2
        return 1
    fi
    t1=$(now)
    usage=$(tail -n 1 -- "$bench_tmp/usage")
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$label" "$run" "$(elapsed "$t0" "$t1")" "${usage// /$'\t'}" "$output" \
        >>"$bench_tmp/results.tsv"
}

# bench_make_ca DIR: a test CA (DIR/ca.pem) and a server certificate for localhost and 127.0.0.1
# signed by it (DIR/server.pem, DIR/server.key).
bench_make_ca()
{
    local dir=$1
    command -v openssl >/dev/null || die "openssl is needed for the certificates"
    mkdir -p -- "$dir"
    {
        openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=Vantro Bench CA" \
            -keyout "$dir/ca.key" -out "$dir/ca.pem" &&
            openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
                -keyout "$dir/server.key" -out "$dir/server.csr" &&
            printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$dir/server.ext" &&
            openssl x509 -req -days 7 -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
                -CAcreateserial -extfile "$dir/server.ext" -out "$dir/server.pem"
    } >"$dir/openssl.log" 2>&1 || {
        cat -- "$dir/openssl.log" >&2
        die "could not make the test certificates"
    }
}

# bench_linksim BINARY TARGET_PORT DELAY_MS RATE_MBIT STATS_FILE: starts the link simulator in the
# background and sets LINKSIM_PORT. It runs with real-time priority where that is allowed, so
# that a busy machine does not make the link slower than asked (its lateness is in STATS_FILE).
bench_linksim()
{
    local binary=$1 target=$2 delay=$3 rate=$4 stats=$5 out=$bench_tmp/linksim.$RANDOM
    local -a prefix=()
    LINKSIM_REALTIME=0
    if chrt -f 10 true 2>/dev/null; then
        prefix=(chrt -f 10)
        LINKSIM_REALTIME=1
    fi
    "${prefix[@]}" "$binary" --listen 0 --target "127.0.0.1:$target" --delay-ms "$delay" \
        --rate-mbit "$rate" --stats "$stats" >"$out" 2>&1 &
    bench_pids+=("$!")
    local i
    for ((i = 0; i < 100; i++)); do
        LINKSIM_PORT=$(head -n 1 -- "$out" 2>/dev/null || true)
        [[ $LINKSIM_PORT =~ ^[0-9]+$ ]] && return 0
        kill -0 "$!" 2>/dev/null || break
        sleep 0.05
    done
    cat -- "$out" >&2
    die "the link simulator did not start"
}

# The number of cores and the load, for the head of a report: figures from a busy machine say
# little about speed.
bench_machine_note()
{
    printf 'Machine: %s cores, load average %s; %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" \
        "$(uname -sr)"
}

# The options of a driver that times checks of mailboxes of several sizes: --runs N, --sizes
# "A B ...", --seed S, --build DIR, --no-build, --help (prints lines HELP_LINES, e.g. 2,7, of the
# driver's own header). Sets runs, seed, build, do_build, counts (the sizes) and max (the largest).
# MAX_SIZE bounds a size (0: no bound).
# Usage: bench_size_options HELP_LINES DEFAULT_SIZES MAX_SIZE "$@"
bench_size_options()
{
    local help_lines=$1 sizes=$2 max_size=$3
    shift 3
    runs=3 seed=20240611 build=$bench_root/build-bench do_build=1
    while (($#)); do
        case $1 in
        --runs) runs=${2:?}; shift 2 ;;
        --sizes) sizes=${2:?}; shift 2 ;;
        --seed) seed=${2:?}; shift 2 ;;
        --build) build=${2:?}; shift 2 ;;
        --no-build) do_build=0; shift ;;
        -h | --help)
            sed -n "${help_lines}p" "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *) die "unknown argument '$1' (see --help)" ;;
        esac
    done
    [[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a whole number above 0"
    [[ $seed =~ ^[0-9]+$ ]] || die "--seed needs a whole number"
    read -r -a counts <<<"$sizes"
    ((${#counts[@]})) || die "--sizes is empty"
    max=0
    local n
    for n in "${counts[@]}"; do
        [[ $n =~ ^[1-9][0-9]*$ ]] || die "a size must be a message count: '$n'"
        ((max_size == 0 || n <= max_size)) || die "a size must be a message count from 1 to $max_size: '$n'"
        ((n > max)) && max=$n
    done
    return 0
}
