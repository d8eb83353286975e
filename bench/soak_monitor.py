#!/usr/bin/env python3
"""Watches a running window program through its session log for bench/soak.sh.

Every check the program makes is one session in the log (VANTRO_SESSION_LOG): "C:"/"S:" lines,
"# counted N, new M" once the count is known, "X" at the close. When a session with a count has
closed, the monitor samples the program (VmRSS, VmHWM and Threads from /proc/PID/status, the
entries of /proc/PID/fd) and writes one CSV row. Between checks it delivers new messages (one
after every K-th check), and after check R it stops Dovecot, delivers one message into the
stopped server's Maildir, waits out the outage and starts Dovecot again on the same folder and
port (the mail stays). During the outage strace, attached to the program, records its connection
attempts: the checks that cannot reach the server leave nothing in the session log.

It stops after N checks, or when the program ends or stops checking, and prints the summary
with pass or miss per target; the exit status is 0 when every target passed.

Usage: bench/soak_monitor.py --pid PID --log FILE --csv FILE --sandbox SCRIPT --pop DIR
           --port PORT --account USER:PASS --user USER --messages DIR --first K [--checks 200]
           [--deliver-every 3] [--restart-at CHECK] [--outage 30] [--tick 6] [--no-strace]
"""
import argparse, csv, datetime, os, re, signal, statistics, subprocess, sys, time

COUNTED = re.compile(r"^# counted (-?\d+), new (-?\d+)$")
# strace -tt: "10:11:57.436109 connect(7, {... sin_port=htons(27658) ...}, 16) = -1 ECONNREFUSED ..."
CONNECT = re.compile(r"^(\d+):(\d+):(\d+\.\d+) connect\(\d+, .*htons\((\d+)\).*\) = (-?\d+)(?: (\w+))?")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--pid", type=int, required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--csv", required=True)
    p.add_argument("--sandbox", required=True)
    p.add_argument("--pop", required=True)
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--account", required=True, help="USER:PASS, as the sandbox takes it")
    p.add_argument("--user", required=True)
    p.add_argument("--messages", required=True, help="folder of msg-NNNNNN.eml")
    p.add_argument("--first", type=int, required=True, help="number of the first message to deliver")
    p.add_argument("--checks", type=int, default=200)
    p.add_argument("--deliver-every", type=int, default=3)
    p.add_argument("--restart-at", type=int, default=0, help="check after which Dovecot restarts (0: half way)")
    p.add_argument("--outage", type=float, default=30.0, help="seconds Dovecot stays down")
    p.add_argument("--tick", type=float, default=6.0, help="the program's check tick in seconds")
    p.add_argument("--no-strace", action="store_true")
    a = p.parse_args()
    if a.checks < 25:
        p.error("--checks must be at least 25 (growth is measured from check 20)")
    if not a.restart_at:
        a.restart_at = a.checks // 2
    if not 2 <= a.restart_at <= a.checks - 5:
        p.error("--restart-at must leave checks before and after the restart")
    return a


class Program:
    """The program's process: its memory and open files."""

    def __init__(self, pid):
        self.pid = pid

    def alive(self):
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False

    def sample(self):
        status = {}
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.split()
        fds = len(os.listdir(f"/proc/{self.pid}/fd"))
        return {"rss_kib": int(status["VmRSS"][0]), "hwm_kib": int(status["VmHWM"][0]),
                "threads": int(status["Threads"][0]), "fds": fds}


class SessionLog:
    """Reads the log as it grows: whole lines only, one session at a time."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""
        self.counted = None  # (total, new, time) of the session being read
        self.failed_sessions = 0  # sessions that closed without a count

    def sessions(self):
        """The sessions closed since the last call: (total, new, counted_at) or None (no count)."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return []
        self.offset += len(data)
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        closed = []
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            m = COUNTED.match(line)
            if m:
                self.counted = (int(m.group(1)), int(m.group(2)), time.monotonic())
            elif line == "X":
                closed.append(self.counted)
                if self.counted is None:
                    self.failed_sessions += 1
                self.counted = None
        return closed


class Soak:
    def __init__(self, a):
        self.a = a
        self.program = Program(a.pid)
        self.log = SessionLog(a.log)
        self.t0 = time.monotonic()
        self.rows = []
        self.delivered = 0
        self.next_message = a.first
        self.events = {}
        self.strace = None
        self.strace_file = os.path.join(os.path.dirname(os.path.abspath(a.csv)), "soak-strace.txt")
        self.abort = None
        out = open(a.csv, "w", newline="")
        self.csv_file = out
        self.csv = csv.writer(out)
        self.csv.writerow(["check", "seconds", "clock", "total", "new", "delivered", "rss_kib", "hwm_kib",
                           "fds", "threads", "phase"])

    def seconds(self, t=None):
        return (time.monotonic() if t is None else t) - self.t0

    def deliver(self):
        path = os.path.join(self.a.messages, f"msg-{self.next_message:06d}.eml")
        subprocess.run([self.a.sandbox, "deliver", self.a.pop, self.a.user, path], check=True)
        self.next_message += 1
        self.delivered += 1

    def record(self, session, phase):
        total, new, counted_at = session
        sample = self.program.sample()
        row = {"check": len(self.rows) + 1, "seconds": round(self.seconds(counted_at), 3),
               "clock": datetime.datetime.now().strftime("%H:%M:%S"), "total": total, "new": new,
               "delivered": self.delivered, "phase": phase, "at": counted_at, **sample}
        self.rows.append(row)
        self.csv.writerow([row[k] for k in ("check", "seconds", "clock", "total", "new", "delivered", "rss_kib",
                                            "hwm_kib", "fds", "threads", "phase")])
        self.csv_file.flush()
        if row["check"] % 20 == 0 or row["check"] <= 2:
            print(f"  check {row['check']:>4} at {row['seconds']:7.1f} s: total {total}, new {new}, "
                  f"RSS {row['rss_kib'] / 1024:.1f} MiB, {row['fds']} fds", flush=True)

    def poll(self, phase, until=None, stop_after=None):
        """Reads the log until `until` (monotonic) or until check `stop_after` is recorded; delivers
        after every K-th check (not during the outage, and not in the last two checks)."""
        a = self.a
        last_progress = time.monotonic()
        while True:
            if not self.program.alive():
                self.abort = "the program ended"
                return False
            for session in self.log.sessions():
                if session is None:
                    continue
                self.record(session, phase)
                last_progress = time.monotonic()
                n = len(self.rows)
                if phase != "outage" and n % a.deliver_every == 0 and n <= a.checks - 2 and n != a.restart_at:
                    self.deliver()
                if stop_after is not None and n >= stop_after:
                    return True
            now = time.monotonic()
            if until is not None and now >= until:
                return True
            if until is None and now - last_progress > 10 * a.tick + 30:
                self.abort = f"no check for {now - last_progress:.0f} s"
                return False
            time.sleep(0.2)

    def start_strace(self):
        if self.a.no_strace:
            return
        try:
            self.strace = subprocess.Popen(["strace", "-qq", "-tt", "-e", "trace=connect", "-p", str(self.a.pid),
                                            "-o", self.strace_file], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
        except FileNotFoundError:
            self.events["strace"] = "strace is not installed"
            return
        time.sleep(0.5)  # attached before the server goes
        if self.strace.poll() is not None:
            self.events["strace"] = "strace could not attach: " + self.strace.stderr.read().decode().strip()
            self.strace = None

    def stop_strace(self):
        if not self.strace:
            return
        self.strace.send_signal(signal.SIGINT)  # detaches, the program runs on
        try:
            self.strace.wait(10)
        except subprocess.TimeoutExpired:
            self.strace.kill()
            self.strace.wait()
        self.strace = None

    def run(self):
        a = self.a
        print(f"Watching pid {a.pid}: {a.checks} checks, a message delivered every {a.deliver_every} checks, "
              f"Dovecot down for {a.outage:.0f} s after check {a.restart_at}", flush=True)
        if not self.poll("before", stop_after=a.restart_at):
            return
        # The outage: the server goes away between two checks, one message arrives meanwhile.
        self.start_strace()
        t_stop = time.monotonic()
        subprocess.run([a.sandbox, "stop", a.pop], check=True)
        t_down = time.monotonic()
        self.deliver()
        self.events.update(stop_began=self.seconds(t_stop), down=self.seconds(t_down))
        if not self.poll("outage", until=t_down + a.outage):
            self.stop_strace()
            return
        checks_before_up = len(self.rows)
        started = subprocess.run([a.sandbox, "start", a.pop, str(a.port), a.account], stdout=subprocess.PIPE,
                                 text=True)
        if started.returncode != 0:
            self.stop_strace()
            self.abort = f"Dovecot did not start again on port {a.port}"
            return
        t_up = time.monotonic()
        self.events.update(up=self.seconds(t_up), checks_during_outage=checks_before_up - a.restart_at)
        ok = self.poll("after", stop_after=checks_before_up + 1)
        self.stop_strace()
        if not ok:
            return
        self.events["first_after"] = self.rows[-1]["seconds"]
        self.poll("after", stop_after=a.checks)

    def outage_attempts(self):
        """What strace saw from the stop to the first check after the restart: the checks that
        tried to connect (attempts less than a second apart are one check), the connection
        attempts, and how many were refused."""
        if not os.path.exists(self.strace_file):
            return None
        attempts, refused = [], 0
        with open(self.strace_file) as f:
            for line in f:
                m = CONNECT.match(line)
                if not m or int(m.group(4)) != self.a.port:
                    continue
                if m.group(6) == "ECONNREFUSED":
                    refused += 1
                elif m.group(6) == "EINPROGRESS" or m.group(5) == "0":
                    attempts.append(int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3)))
        attempts.sort()
        checks = sum(1 for i, t in enumerate(attempts) if i == 0 or t - attempts[i - 1] > 1.0)
        return checks, len(attempts), refused

    def summary(self):
        a, rows = self.a, self.rows
        self.csv_file.close()
        print()
        print(f"Samples: {a.csv}")
        print(f"Load average at the end: {' '.join(open('/proc/loadavg').read().split()[:3])}")
        verdicts = []

        def target(name, passed, detail):
            verdicts.append(passed)
            print(f"  {'pass' if passed else 'MISS'}  {name}: {detail}")

        if self.abort:
            print(f"Stopped early after {len(rows)} checks: {self.abort}")
        print("Targets")
        target(f"at least {a.checks} checks", len(rows) >= a.checks, f"{len(rows)} checks in "
               f"{rows[-1]['seconds'] if rows else 0:.0f} s")

        # Ticks: a check at every tick, apart from the outage.
        def gaps(phase_rows):
            return [y["at"] - x["at"] for x, y in zip(phase_rows, phase_rows[1:])]

        before = [r for r in rows if r["phase"] == "before"]
        after = [r for r in rows if r["phase"] == "after"]
        late = 1.5 * a.tick
        for label, part in (("before the restart", before), ("after the restart", after[1:])):
            g = gaps(part)
            if g:
                target(f"no tick missed {label}", max(g) < late,
                       f"gaps {min(g):.2f}-{max(g):.2f} s (median {statistics.median(g):.2f}), "
                       f"{sum(x >= late for x in g)} of {len(g)} over {late:.0f} s")
        if "up" in self.events:
            e = self.events
            attempts = self.outage_attempts()
            outage_checks = e["checks_during_outage"]
            if attempts is not None:
                checks, tries, refused = attempts
                detail = (f"Dovecot down from {e['down']:.1f} s to {e['up']:.1f} s; from the stop to the first "
                          f"check after it strace saw {checks} checks connect ({tries} attempts, {refused} "
                          f"refused); {outage_checks} counts and {self.log.failed_sessions} sessions without "
                          f"a count in the log; program alive: {self.program.alive()}")
                target("checks during the outage fail cleanly", outage_checks == 0 and refused >= 1
                       and self.program.alive(), detail)
            else:
                target("checks during the outage fail cleanly", outage_checks == 0 and self.program.alive(),
                       f"{outage_checks} counts during the outage, program alive "
                       f"({self.events.get('strace', 'not traced')})")
            if "first_after" in e:
                delay = e["first_after"] - e["up"]
                target(f"checked again within {3 * a.tick:.0f} s of the server's return", delay <= 3 * a.tick,
                       f"{delay:.1f} s after Dovecot greeted again")
            else:
                target("checked again after the server's return", False, "no check after the restart")
        else:
            target("checked again after the server's return", False, "the restart was not reached")

        if len(rows) >= 21:
            c20, last = rows[19], rows[-1]
            for key, label, unit in (("rss_kib", "resident memory", "MiB"), ("fds", "open file descriptors", "")):
                base, end = c20[key], last[key]
                peak = max(r[key] for r in rows[19:])
                growth = (end - base) / base
                scale = 1024 if unit else 1
                fmt = (lambda v: f"{v / scale:.1f} {unit}") if unit else (lambda v: f"{v}")
                target(f"{label} flat (growth under 5 % from check 20 to the last)", growth < 0.05,
                       f"{fmt(base)} at check 20, {fmt(end)} at check {last['check']} ({growth * 100:+.1f} %), "
                       f"highest {fmt(peak)}")
        else:
            target("resident memory and descriptors flat", False, "fewer than 21 checks")

        if rows:
            first = rows[0]
            later_new = sum(r["new"] for r in rows[1:])
            mismatched = [r["check"] for r, p in zip(rows[1:], rows) if r["new"] != r["total"] - p["total"]]
            expected_total = first["total"] + self.delivered
            # A delivery after the last check that counted (none are made in the last two).
            target("every delivered message counted as new exactly once",
                   later_new == self.delivered and not mismatched and rows[-1]["total"] == expected_total,
                   f"{self.delivered} delivered, sum of new after the first check {later_new}; final total "
                   f"{rows[-1]['total']} (expected {expected_total}); checks whose new differs from the "
                   f"change of the total: {mismatched or 'none'}")
        return all(verdicts) and not self.abort


def main():
    a = parse_args()
    soak = Soak(a)
    try:
        soak.run()
    finally:
        soak.stop_strace()
    ok = soak.summary()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
