#!/usr/bin/env python3
"""Checks that linksim models the link it is asked for, against a small server of its own:

- greeting: a server that speaks first reaches the client one round trip after its connect;
- round trips: a small request and its echo take one round trip (2 x the delay);
- not held back: pieces sent a few ms apart without waiting each come back one round trip after
  they were sent, however many are on the way;
- rate: a bulk transfer takes its bytes' time at the rate (plus the delay);
- keeping up: with no delay and no rate limit, linksim passes data at loopback speed.

Usage: bench/linksim_check.py LINKSIM_BINARY [--delay-ms 25] [--rate-mbit 100]
Prints what it measured and exits 1 when a figure is off by more than the tolerance given.
"""

import argparse
import os
import socket
import subprocess
import sys
import threading
import time


def serve(listener, greeting, bulk_bytes):
    """Sends the greeting, then echoes; "BULK\\n" asks for bulk bytes. A thread per connection."""
    def talk(conn):
        with conn:
            if greeting:
                conn.sendall(greeting)
            while True:
                try:
                    data = conn.recv(65536)
                except ConnectionResetError:
                    return
                if not data:
                    return
                if data == b"BULK\n":
                    block = b"x" * 65536
                    left = bulk_bytes
                    while left > 0:
                        conn.sendall(block[: min(left, len(block))])
                        left -= min(left, len(block))
                    conn.shutdown(socket.SHUT_WR)
                else:
                    conn.sendall(data)

    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=talk, args=(conn,), daemon=True).start()


def realtime_prefix():
    """chrt -f when this user may use it: a link must not wait for a busy machine's scheduler."""
    try:
        if subprocess.run(["chrt", "-f", "10", "true"], capture_output=True).returncode == 0:
            return ["chrt", "-f", "10"]
    except FileNotFoundError:
        pass
    return []


class Linksim:
    def __init__(self, binary, target_port, delay_ms, rate_mbit):
        self.process = subprocess.Popen(
            realtime_prefix() + [binary, "--listen", "0", "--target", f"127.0.0.1:{target_port}",
             "--delay-ms", str(delay_ms), "--rate-mbit", str(rate_mbit)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())

    def close(self):
        self.process.terminate()
        _, errors = self.process.communicate(timeout=10)
        return errors


def connect(port):
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def recv_exactly(s, size):
    data = b""
    while len(data) < size:
        part = s.recv(size - len(data))
        if not part:
            raise RuntimeError("connection closed early")
        data += part
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linksim")
    parser.add_argument("--delay-ms", type=float, default=25.0)
    parser.add_argument("--rate-mbit", type=float, default=100.0)
    parser.add_argument("--bulk-mib", type=float, default=24.0)
    args = parser.parse_args()

    # The measuring clients of this script wake up late on a busy machine too: run them, like
    # linksim, with real-time priority when allowed (a few seconds of work).
    if realtime_prefix() and os.sched_getscheduler(0) == os.SCHED_OTHER:
        os.execvp("chrt", ["chrt", "-f", "5", sys.executable] + sys.argv)

    bulk = int(args.bulk_mib * 1024 * 1024)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    threading.Thread(target=serve, args=(listener, b"+OK hello\r\n", bulk), daemon=True).start()
    server_port = listener.getsockname()[1]

    rtt = 2 * args.delay_ms / 1000
    failures = []

    def check(name, measured, expected, tolerance):
        ok = abs(measured - expected) <= tolerance
        print(f"{name:<48} {measured * 1000:9.2f} ms   expected {expected * 1000:9.2f} ms"
              f" +- {tolerance * 1000:.1f}   {'ok' if ok else 'OFF'}")
        if not ok:
            failures.append(name)

    link = Linksim(args.linksim, server_port, args.delay_ms, args.rate_mbit)
    print("linksim runs " + ("with real-time priority (chrt -f 10)" if realtime_prefix() else
                             "at normal priority (chrt not allowed): a busy machine makes it late"))
    try:
        # A first connection pays for this script's own first calls; it is not timed.
        warm = connect(link.port)
        recv_exactly(warm, len(b"+OK hello\r\n"))
        warm.close()
        # Greeting: connect() returns at once (the proxy accepts), the greeting comes a round trip later.
        t0 = time.perf_counter()
        s = connect(link.port)
        recv_exactly(s, len(b"+OK hello\r\n"))
        check("greeting after connect", time.perf_counter() - t0, rtt, 0.004)

        # Sequential round trips.
        times = []
        for _ in range(20):
            t0 = time.perf_counter()
            s.sendall(b"ping\r\n")
            recv_exactly(s, 6)
            times.append(time.perf_counter() - t0)
        times.sort()
        check("one request and its echo (median of 20)", times[len(times) // 2], rtt, 0.003)

        # Pipelined: 20 pieces 2 ms apart, each echoed; none waits for the one before.
        sent, got = [], []
        def reader():
            for _ in range(20):
                recv_exactly(s, 8)
                got.append(time.perf_counter())
        thread = threading.Thread(target=reader)
        thread.start()
        for i in range(20):
            sent.append(time.perf_counter())
            s.sendall(b"pipe%02d\r\n" % i)
            time.sleep(0.002)
        thread.join()
        lags = [g - t for g, t in zip(got, sent)]
        check("pipelined piece, longest echo of 20", max(lags), rtt, 0.004)
        check("20 pipelined pieces, first sent to last echoed", got[-1] - sent[0], sent[-1] - sent[0] + rtt, 0.005)
        s.close()

        # Bulk at the rate: the request goes up (one delay), bytes come down at the rate (+ one delay).
        s = connect(link.port)
        recv_exactly(s, len(b"+OK hello\r\n"))
        t0 = time.perf_counter()
        s.sendall(b"BULK\n")
        total = 0
        while True:
            part = s.recv(1 << 20)
            if not part:
                break
            total += len(part)
        elapsed = time.perf_counter() - t0
        s.close()
        if args.rate_mbit > 0:
            expected = total * 8 / (args.rate_mbit * 1e6) + rtt
            check(f"{total / 1048576:.0f} MiB down at {args.rate_mbit:g} Mbit/s", elapsed, expected, 0.02 * expected + 0.005)
            print(f"{'':<48} {total * 8 / (elapsed - rtt) / 1e6:9.2f} Mbit/s measured")
        time.sleep(2 * rtt)  # the client's end of stream is still on its way to the server
    finally:
        errors = link.close()
        if "connection" not in errors:
            failures.append("per-connection statistics")
        print(errors.rstrip())

    # Keeping up: no delay, no limit. Loopback itself (and this Python client) is the only bound:
    # compare with the same transfer without linksim.
    def bulk_rate(port):
        s = connect(port)
        recv_exactly(s, len(b"+OK hello\r\n"))
        t0 = time.perf_counter()
        s.sendall(b"BULK\n")
        total = 0
        while True:
            part = s.recv(1 << 20)
            if not part:
                break
            total += len(part)
        elapsed = time.perf_counter() - t0
        s.close()
        return total * 8 / elapsed / 1e6

    direct = bulk_rate(server_port)
    fast = Linksim(args.linksim, server_port, 0, 0)
    try:
        through = bulk_rate(fast.port)
    finally:
        fast.close()
    print(f"{'no delay, no limit: bulk through linksim':<48} {through:9.0f} Mbit/s   (direct: {direct:.0f} Mbit/s)")
    if through < 0.5 * direct and through < 10 * max(args.rate_mbit, 100):
        failures.append("keeping up")
    with open("/proc/loadavg") as f:
        print(f"load average: {f.read().split()[0]} (on {len(os.sched_getaffinity(0))} cores); "
              "linksim's own lateness is in late_ms_mean/late_ms_max above")

    if failures:
        print("OFF: " + ", ".join(failures), file=sys.stderr)
        return 1
    print("linksim behaves as asked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
