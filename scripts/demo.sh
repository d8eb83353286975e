#!/usr/bin/env bash
# Shows Vantro at work without a mail account: a private POP3 server on this machine with a dozen
# sample messages, a throwaway configuration pointing Vantro at it, and two more messages later.
#
# Usage: scripts/demo.sh VANTRO_BINARY [ARGS...]   (ARGS go to Vantro; scripts/run.sh --demo calls this)
#
# The account is user "demo" with password "demo". Vantro stores passwords DES-encrypted, so the
# script writes that stored form itself (scripts/stored-password, with openssl's legacy DES) and
# proves it with a headless check before the window opens. With the password in place the
# window checks at once on start (the user name is not the "UserName" placeholder) and then
# every minute, and nothing has to be typed. Should the stored form not
# work (no openssl, no legacy provider), the "Pass" key is left out: Vantro then greets the user
# with "Password Not Entered!" (its first check starts at load) and the terminal says to type
# "demo" into the Password field and press Enter. Leaving the user name at "UserName" instead
# would not spare that box: the one-minute timer would raise it a minute later anyway.
#
# Everything lives in one temporary folder that is removed, together with the server and the
# background delivery, when Vantro exits or the script is interrupted.
set -euo pipefail

readonly PROG=${0##*/}
readonly DEMO_USER=demo
readonly DEMO_PASS=demo
# Seconds between the first check and the arrival of the two late messages; the next automatic
# check (every 66 s with an interval of 1 minute) then reports them as new.
readonly LATE_DELAY=50

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
readonly SANDBOX=$here/dovecot-sandbox
readonly MESSAGES=$here/demo-messages

say()
{
    printf '%s\n' "$*"
}

die()
{
    printf '%s: %s\n' "$PROG" "$*" >&2
    exit 1
}

if (($# < 1)) || [[ $1 == -h || $1 == --help ]]; then
    say "Usage: $PROG VANTRO_BINARY [ARGS...]" >&2
    exit 2
fi
vantro=$1
shift
[[ -f $vantro && -x $vantro ]] || die "not an executable program: '$vantro'"
[[ $vantro == /* ]] || vantro=$PWD/$vantro
[[ -x $SANDBOX ]] || die "missing '$SANDBOX'"
[[ -d $MESSAGES ]] || die "missing '$MESSAGES'"

tmp=""
pop=""
late_pid=""

# shellcheck disable=SC2317 # reached through the traps
cleanup()
{
    local status=$?
    trap - EXIT INT TERM HUP
    if [[ -n $late_pid ]]; then
        kill -TERM "$late_pid" 2>/dev/null || true
        wait "$late_pid" 2>/dev/null || true
    fi
    # Stops the server if it was started (TERM, then KILL), and waits until it is gone.
    if [[ -n $pop ]]; then
        "$SANDBOX" stop "$pop" || true
    fi
    if [[ -n $tmp && -d $tmp ]]; then
        rm -rf -- "$tmp"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The server's folder must suit Dovecot's config (no blanks or quotes in its path) and, as root,
# be reachable by the unprivileged mail user: /tmp is, a private $TMPDIR may not be.
tmp_base=${TMPDIR:-/tmp}
if ((EUID == 0)) || [[ $tmp_base =~ [^A-Za-z0-9._/-] || ! -d $tmp_base || ! -w $tmp_base ]]; then
    tmp_base=/tmp
fi
tmp=$(mktemp -d "$tmp_base/vantro-demo.XXXXXX")
if ((EUID == 0)); then
    chmod 0711 -- "$tmp"
fi
pop=$tmp/pop

start_server()
{
    # The sandbox picks a free port, starts Dovecot in the background and waits for its greeting.
    if ! port=$("$SANDBOX" start "$pop" 0 "$DEMO_USER:$DEMO_PASS" 2>"$tmp/dovecot.err"); then
        cat -- "$tmp/dovecot.err" >&2 || true
        die "could not start the sample mail server (is the package dovecot-pop3d installed?)"
    fi
}

# Copies the sample messages into FOLDER, turning "Date: @DATE:<when>@" into a real date line
# for that moment ("3 days ago", "now"), so the list looks fresh.
prepare_messages()
{
    local folder=$1
    shift
    mkdir -p -- "$folder"
    local file line when
    for file in "$@"; do
        while IFS= read -r line || [[ -n $line ]]; do
            if [[ $line =~ ^Date:\ @DATE:(.*)@$ ]]; then
                when=$(LC_ALL=C date -R -d "${BASH_REMATCH[1]}")
                printf 'Date: %s\n' "$when"
            else
                printf '%s\n' "$line"
            fi
        done <"$file" >"$folder/${file##*/}"
    done
}

logged_out_sessions()
{
    # Dovecot logs one "Logged out" line per completed POP3 session of the user.
    local count
    count=$(grep -c "pop3($DEMO_USER).*Disconnected: Logged out" -- "$pop/dovecot.log" 2>/dev/null) || true
    printf '%s\n' "${count:-0}"
}

# The stored form Vantro reads from "Pass" (scripts/stored-password makes it with openssl).
stored_password()
{
    printf '%s\n' "$DEMO_PASS" | "$here/stored-password"
}

write_settings()
{
    local pass=$1
    {
        printf '[Startup]\n'
        printf 'Server=127.0.0.1:%s\n' "$port"
        printf 'User=%s\n' "$DEMO_USER"
        [[ -z $pass ]] || printf 'Pass=%s\n' "$pass"
        printf 'Interval=1\n'
    } >"$tmp/config/Vantro/Vantro.ini"
}

# Waits for the window's first completed check, then lets the late messages arrive a little
# under a minute later, in time for the next automatic check.
deliver_late()
{
    local before=$1 sleeper=""
    trap '[[ -z $sleeper ]] || kill "$sleeper" 2>/dev/null; exit 0' TERM
    pause()
    {
        sleep "$1" &
        sleeper=$!
        wait "$sleeper" || true
        sleeper=""
    }
    while (($(logged_out_sessions) <= before)); do
        pause 1
    done
    pause "$LATE_DELAY"
    prepare_messages "$tmp/late" "$MESSAGES"/later/*.eml
    "$SANDBOX" deliver "$pop" "$DEMO_USER" "$tmp"/late/*.eml
    say ""
    say "[demo] Two new messages have just arrived: Vantro reports them at its next automatic check,"
    say "[demo] within about a minute (or press \"Check Mail Now!\")."
}

mkdir -m 0700 -- "$tmp/runtime" "$tmp/config" "$tmp/config/Vantro"
start_server

prepare_messages "$tmp/outbox" "$MESSAGES"/*.eml
"$SANDBOX" deliver "$pop" "$DEMO_USER" "$tmp"/outbox/*.eml

pass=$(stored_password || true)
password_stored=0
if [[ $pass =~ ^([0-9A-F]{16})+$ ]]; then
    write_settings "$pass"
    # The headless check reads the same settings: it succeeds only if Vantro can decrypt them.
    if XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/runtime \
        "$vantro" --check-once --timeout 20 >/dev/null 2>&1; then
        password_stored=1
    fi
fi
((password_stored)) || write_settings ""

say "Vantro demo"
say "  Mail server : 127.0.0.1:$port (a private Dovecot POP3 server, only for this session)"
say "  User name   : $DEMO_USER"
say "  Password    : $DEMO_PASS"
samples=("$tmp"/outbox/*.eml)
say "  Mailbox     : ${#samples[@]} sample messages"
if ((password_stored)); then
    say "Vantro checks the mailbox as soon as it starts, and again every minute."
else
    say "Vantro could not be given the password in advance. It will say \"Password Not Entered!\":"
    say "click OK, type $DEMO_PASS into the Password field and press Enter (Check Mail Now!)."
fi
say "Press \"View Headers\" for the list; double-click a row to read a message."
say "Two more messages arrive about a minute after the first check."
say "Close the Vantro window (or press Ctrl+C here) to end the demo; everything is removed."
if [[ -z ${DISPLAY-} && -z ${WAYLAND_DISPLAY-} && -z ${QT_QPA_PLATFORM-} ]]; then
    say "Note: no desktop display was found (DISPLAY is not set); Vantro needs one to show its window." >&2
fi

deliver_late "$(logged_out_sessions)" &
late_pid=$!

vantro_env=(XDG_CONFIG_HOME="$tmp/config")
# Qt wants a private runtime folder; keep the desktop's own when there is one.
[[ -n ${XDG_RUNTIME_DIR-} ]] || vantro_env+=(XDG_RUNTIME_DIR="$tmp/runtime")
status=0
env "${vantro_env[@]}" "$vantro" "$@" || status=$?
exit "$status"
