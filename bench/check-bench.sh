#!/usr/bin/env bash
# Times one headless Vantro check (vantro --check-once --json) against Python's poplib doing the
# same POP3 dialogue (bench/poplib_check.py), on a private Dovecot holding 1,000 and then 10,000
# generated messages. A benchmark, not a test: it prints a table and how the figures compare
# with the targets, and exits 0 whatever they are (1 only when a run fails or miscounts).
#
# Usage: bench/check-bench.sh [--runs N] [--sizes "1000 10000"] [--seed S] [--build DIR] [--no-build]
set -euo pipefail

readonly PROG=${0##*/}
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
readonly SANDBOX=$root/scripts/dovecot-sandbox
readonly POPLIB=$root/bench/poplib_check.py
readonly BENCH_USER=bench
readonly BENCH_PASS=bench-pass-7

runs=3
sizes="1000 10000"
seed=20240611
build=$root/build-bench
do_build=1

die()
{
    printf '%s: %s\n' "$PROG" "$*" >&2
    exit 1
}

while (($#)); do
    case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --sizes) sizes=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h | --help)
        sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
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
for n in "${counts[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ && $n -le 32767 ]] || die "a size must be a message count from 1 to 32767: '$n'"
    ((n > max)) && max=$n
done
[[ -x /usr/bin/time ]] || die "GNU time (/usr/bin/time) is needed for the peak memory"
command -v python3 >/dev/null || die "python3 is needed"

if ((do_build)); then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRO_TESTS=OFF \
        -DVANTRO_SANITIZE=OFF >/dev/null
    cmake --build "$build" --target vantro -j2 >/dev/null
fi
readonly VANTRO=$build/src/vantro
[[ -x $VANTRO ]] || die "no Vantro binary at '$VANTRO' (build it, or pass --build DIR)"

tmp=""
dovecot_pid=""
# shellcheck disable=SC2317 # reached through the traps
cleanup()
{
    local status=$?
    trap - EXIT INT TERM
    stop_server
    [[ -z $tmp ]] || rm -rf -- "$tmp"
    exit "$status"
}
stop_server()
{
    [[ -n $dovecot_pid ]] || return 0
    kill -TERM "$dovecot_pid" 2>/dev/null || true
    wait "$dovecot_pid" 2>/dev/null || true
    dovecot_pid=""
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# /tmp, not a private $TMPDIR: as root the mail user must reach the Maildir.
tmp=$(mktemp -d /tmp/vantro-bench.XXXXXX)
((EUID != 0)) || chmod 0711 -- "$tmp"
mkdir -m 0700 -- "$tmp/config" "$tmp/runtime" "$tmp/out"
printf '%s\n' "$BENCH_PASS" >"$tmp/password"

now()
{
    printf '%s\n' "${EPOCHREALTIME/,/.}"
}

elapsed()
{
    python3 -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.3f}")' "$1" "$2"
}

# Realistic mail, the same for the same seed: message i depends only on (seed, i), so the
# first 1,000 of the 10,000 are the 1,000 set. Headers with Received lines and the usual sender
# forms; plain bodies of a few KB, some of tens of KB, one in twenty with an attachment of up to
# some hundred KB; now and then a quoted reply or a line starting with "." (sent byte-stuffed).
generate()
{
    python3 - "$1" "$2" "$3" <<'EOF'
import base64, datetime, os, random, sys

out, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(out, exist_ok=True)

words = """the a to of and in that is for it with as was on be at by this have from or one had not
but what all were when we there can an your which their said if do will each about how up out them
then she many some so these would other into has more her two like him see time could no make than
first been its who now people my made over did down only way find use may water long little very
after words called just where most know get through back much go good new write our me man too any
day same right look think also around another came come work three word must because does part even
place well such here take why things help put years different away again off went old number great
tell men say small every found still between name should home big give air line set own under read
last never us left end along while might next sound below saw something thought both few those always
looked show large often together asked house world going want school important until form food keep
children feet land side without boy once animals life enough took sometimes four head above kind began
almost live page got earth need far hand high year mother light parts country father let night following
picture being study second eyes soon times story boys since white days ever paper hard near sentence
better best across during today others however sure means knew its try told young miles sun ways thing
whole hear example heard several change answer room sea against top turned learn point city play toward
five using himself usually meeting budget release server invoice draft review schedule report update
deadline project customer office weekend travel ticket order shipping account password backup""".split()
first = """Anna Ben Chloe David Emma Felix Grace Hugo Irene Jack Karin Liam Maria Noah Olga Paul Quinn
Rosa Sam Tara Umar Vera Will Xena Yusuf Zoe Alice Bruno Clara Dmitri Elena Frank Greta Hans Ines Jonas
Kofi Lena Marco Nina Oscar Priya Rafael Sofia Tomas Ulla Viktor Wen""".split()
last = """Adams Berg Costa Dubois Eriksen Fischer Garcia Hansen Ito Jensen Kowalski Larsen Moreau Novak
Olsen Petrov Quist Rossi Schmidt Tanaka Ueda Vogel Weber Xu Young Zimmer Becker Carter Lindqvist Raman
Nunez Schroeder Okafor Haddad""".split()
domains = """example.com example.org example.net mail.example.com lists.example.org corp.example.net
shop.example.com news.example.org builds.example.net bank.example.com""".split()
lists = ["dev", "announce", "users", "ops", "garden-club", "book-circle"]
zones = [datetime.timezone(datetime.timedelta(hours=h)) for h in (0, 1, 2, -5, -8, 9, 5.5)]

pool_rng = random.Random(seed)

def text_line(r):
    target = r.randint(38, 76)
    parts = [r.choice(words).capitalize()]
    while sum(len(p) + 1 for p in parts) < target:
        parts.append(r.choice(words))
    return " ".join(parts) + r.choice([".", ".", ",", "", "?"])

pool = [text_line(pool_rng) for _ in range(5000)]
pool += ["> " + text_line(pool_rng) for _ in range(400)]
pool += ["." + text_line(pool_rng)[:40] for _ in range(25)] + ["."] * 5
pool += [""] * 600

def person(r):
    f, l, d = r.choice(first), r.choice(last), r.choice(domains)
    addr = r.choice([f"{f}.{l}", f"{f[0]}{l}", f"{f}"]).lower() + "@" + d
    form = r.random()
    if form < 0.45:
        return f"{f} {l} <{addr}>"
    if form < 0.6:
        return f'"{l}, {f}" <{addr}>'
    if form < 0.8:
        return f"{addr} ({f} {l})"
    return addr

def body_lines(r, size):
    lines, used = [], 0
    while used < size:
        line = r.choice(pool)
        lines.append(line)
        used += len(line) + 1
    return lines

start = datetime.datetime(2025, 1, 6, 7, 30, tzinfo=datetime.timezone.utc)
for i in range(count):
    r = random.Random(f"{seed}:{i}")
    when = (start + datetime.timedelta(seconds=i * 251 + r.randint(0, 240))).astimezone(r.choice(zones))
    date = when.strftime("%a, %d %b %Y %H:%M:%S %z")
    subject = " ".join(r.choice(words) for _ in range(r.randint(2, 9))).capitalize()
    kind = r.random()
    if kind < 0.25:
        subject = "Re: " + subject
    elif kind < 0.35:
        subject = f"[{r.choice(lists)}] " + subject
    msgid = f"<{r.getrandbits(48):012x}.{i}@{r.choice(domains)}>"
    head = []
    for hop in range(r.randint(1, 3)):
        ip = f"192.0.2.{r.randint(1, 254)}"
        head += [f"Received: from mx{hop + 1}.{r.choice(domains)} (mx{hop + 1}.example.net [{ip}])",
                 f"\tby pop.example.net with ESMTPS id {r.getrandbits(40):010X}",
                 f"\tfor <bench@example.net>; {date}"]
    head += [f"Return-Path: <bounce-{i}@{r.choice(domains)}>",
             f"From: {person(r)}",
             f"To: Bench User <bench@example.net>"]
    if r.random() < 0.3:
        head.append(f"Cc: {person(r)}, {person(r)}")
    head += [f"Subject: {subject}", f"Date: {date}", f"Message-ID: {msgid}", "MIME-Version: 1.0"]

    size = r.random()
    if size < 0.70:
        text, attachment = r.randint(2_000, 10_000), 0
    elif size < 0.95:
        text, attachment = r.randint(10_000, 60_000), 0
    else:
        text, attachment = r.randint(2_000, 6_000), r.randint(60_000, 400_000)

    if attachment:
        boundary = f"=_part_{r.getrandbits(32):08x}"
        head.append(f'Content-Type: multipart/mixed; boundary="{boundary}"')
        body = ["This is a multi-part message in MIME format.", "", f"--{boundary}",
                "Content-Type: text/plain; charset=us-ascii", ""]
        body += body_lines(r, text)
        blob = base64.encodebytes(r.randbytes(attachment * 3 // 4)).decode("ascii").splitlines()
        body += ["", f"--{boundary}", "Content-Type: application/pdf; name=\"document.pdf\"",
                 "Content-Transfer-Encoding: base64",
                 "Content-Disposition: attachment; filename=\"document.pdf\"", ""]
        body += blob + [f"--{boundary}--"]
    else:
        head.append("Content-Type: text/plain; charset=us-ascii")
        body = body_lines(r, text)

    with open(os.path.join(out, f"msg-{i:06d}.eml"), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(head) + "\n\n" + "\n".join(body) + "\n")
EOF
}

free_port()
{
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Runs a command, records its wall time (s), peak RSS (KiB) and CPU time (s) in the results file.
measure()
{
    local label=$1 n=$2 run=$3 output=$4
    shift 4
    local t0 t1 usage
    t0=$(now)
    if ! /usr/bin/time -f '%M %U %S' -o "$tmp/usage" "$@" >"$output" 2>"$output.err"; then
        printf '%s: %s failed on %s messages (run %s):\n' "$PROG" "$label" "$n" "$run" >&2
        cat -- "$output.err" >&2
        exit 1
    fi
    t1=$(now)
    usage=$(tail -n 1 -- "$tmp/usage")
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$label" "$run" "$(elapsed "$t0" "$t1")" "$usage" "$output" \
        >>"$tmp/results.tsv"
}

printf 'Generating %s messages (seed %s)...\n' "$max" "$seed"
t0=$(now)
generate "$tmp/messages" "$max" "$seed"
printf '  %s s, %s on disk\n' "$(elapsed "$t0" "$(now)")" "$(du -sh -- "$tmp/messages" | cut -f1)"
all=("$tmp"/messages/msg-*.eml)

: >"$tmp/results.tsv"
for n in "${counts[@]}"; do
    pop=$tmp/pop-$n
    port=$(free_port)
    "$SANDBOX" setup "$pop" "$port" "$BENCH_USER:$BENCH_PASS" >/dev/null
    t0=$(now)
    "$SANDBOX" deliver "$pop" "$BENCH_USER" "${all[@]:0:n}"
    printf '%s messages: delivered in %s s\n' "$n" "$(elapsed "$t0" "$(now)")"
    "$SANDBOX" run "$pop" </dev/null >"$tmp/dovecot-$n.out" 2>&1 &
    dovecot_pid=$!
    "$SANDBOX" wait "$pop" "$port" 20

    vantro_cmd=(env XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
        "$VANTRO" --check-once --json --timeout 3600
        --server "127.0.0.1:$port" --user "$BENCH_USER" --password-file "$tmp/password")
    poplib_cmd=(python3 "$POPLIB" --server "127.0.0.1:$port" --user "$BENCH_USER" --password-file "$tmp/password")

    # The first session moves the mail from new/ to cur/ and builds Dovecot's index; both
    # clients then meet the same warm server and page cache.
    "${poplib_cmd[@]}" >/dev/null
    for ((run = 1; run <= runs; run++)); do
        measure vantro "$n" "$run" "$tmp/out/vantro-$n-$run.json" "${vantro_cmd[@]}"
        measure poplib "$n" "$run" "$tmp/out/poplib-$n-$run.json" "${poplib_cmd[@]}"
    done
    stop_server
    rm -rf -- "$pop"
done

python3 - "$tmp/results.tsv" <<'EOF'
import json, statistics, sys

rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
ok = True
by = {}
for n, label, run, wall, usage, output in rows:
    n = int(n)
    rss, user, system = usage.split()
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
