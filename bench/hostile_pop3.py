#!/usr/bin/env python3
"""A hostile POP3 server on 127.0.0.1 for bench/memory-bench.sh: it tries to make a client keep
more than it should. Any user name and password are taken.

Modes:
  flood       greets with "-ERR" (with --flood-after user: greets "+OK" and answers USER with
              "-ERR"; with --flood-after start: sends no greeting at all), then sends data as fast
              as the client takes it for --seconds, or until the client closes. The data holds no
              line end, so no line or reply ever completes.
  large       --count messages whose every TOP reply is --size bytes (status line, lines of
              --line-length characters, terminating line): far more than the 300 lines asked.
  many        --count small messages, each TOP reply about --size bytes.
  huge-count  STAT says 2147483647 messages; every TOP is answered with a small reply.

CAPA, UIDL and LIST are refused unless --capa pipelining, which offers TOP, UIDL, PIPELINING and
USER, lists ids and sizes (UIDL and LIST stay refused in huge-count: no list of 2^31 lines).
Commands are answered in order, pipelined ones in one write.

Usage: bench/hostile_pop3.py MODE [--port 0] [--count N] [--size BYTES] [--line-length N]
           [--seconds T] [--flood-after greeting|user|start] [--capa none|pipelining] [--stats FILE]
Prints the port on the first line of standard output, then serves until SIGTERM. Each finished
connection appends a JSON line to FILE: bytes each way, seconds, commands, TOP replies, how it
ended ("quit", "client closed", "reset", "flood over"), and when it opened and closed (epoch s).
"""
import argparse, json, signal, socket, socketserver, sys, threading, time

HUGE_COUNT = 2147483647


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("mode", choices=["flood", "large", "many", "huge-count"])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--count", type=int, default=None)
    p.add_argument("--size", type=int, default=None)
    p.add_argument("--line-length", type=int, default=998)
    p.add_argument("--seconds", type=float, default=20.0)
    p.add_argument("--flood-after", choices=["greeting", "user", "start"], default="greeting")
    p.add_argument("--capa", choices=["none", "pipelining"], default="none")
    p.add_argument("--stats", default=None)
    a = p.parse_args()
    defaults = {"flood": (0, 0), "large": (60, 15_000_000), "many": (50_000, 1024), "huge-count": (HUGE_COUNT, 200)}
    count, size = defaults[a.mode]
    a.count = count if a.count is None else a.count
    a.size = size if a.size is None else a.size
    if a.mode == "huge-count":
        a.count = HUGE_COUNT
    return a


def filler_lines(size, line_length, number):
    """Lines of text (CR LF ends, none starting with ".") making up about `size` bytes."""
    line = (f"{number:08d} " + "lorem ipsum dolor sit amet " * (line_length // 27 + 1))[:line_length].encode() + b"\r\n"
    lines, left = [], size
    while left > 0:
        piece = line if left >= len(line) else line[: max(left - 2, 1)] + b"\r\n"
        lines.append(piece)
        left -= len(piece)
    return b"".join(lines)


class Mailbox:
    def __init__(self, a):
        self.a = a
        if a.mode == "large":
            # One reply for every message (the number in the header differs, cheaply): built once.
            head = self.headers(0)
            body = filler_lines(max(a.size - len(head) - 8, 0), a.line_length, 0)
            self.large_tail = body + b".\r\n"
            self.large_head_len = len(head)

    @staticmethod
    def headers(i):
        return (f"+OK\r\nFrom: Sender {i} <sender{i}@example.net>\r\nTo: bench@example.org\r\n"
                f"Subject: Message number {i}\r\nDate: Mon, 1 Jan 2024 10:{i // 60 % 60:02d}:{i % 60:02d} +0000\r\n"
                f"Message-ID: <{i}@example.net>\r\n\r\n").encode()

    def size_of(self, i):
        return self.a.size

    def top(self, i):
        if self.a.mode == "large":
            return [self.headers(i), self.large_tail]
        if self.a.mode == "huge-count":
            return [self.headers(i) + b"Hello.\r\n.\r\n"]
        head = self.headers(i)
        return [head + filler_lines(max(self.a.size - len(head) - 3, 0), 70, i) + b".\r\n"]


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.stats = {"mode": self.server.args.mode, "bytes_in": 0, "bytes_out": 0, "commands": 0, "tops": 0,
                      "opened_at": time.time()}
        self.t0 = time.monotonic()

    def send(self, pieces):
        # Small pipelined replies go out in one write; a large reply is not copied to join it.
        if len(pieces) > 1 and max(len(p) for p in pieces) >= 1 << 16:
            for piece in pieces:
                self.request.sendall(piece)
                self.stats["bytes_out"] += len(piece)
            return
        data = pieces[0] if len(pieces) == 1 else b"".join(pieces)
        self.request.sendall(data)
        self.stats["bytes_out"] += len(data)

    def handle(self):
        a = self.server.args
        sock = self.request
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            if a.mode == "flood" and a.flood_after in ("greeting", "start"):
                if a.flood_after == "greeting":
                    self.send([b"-ERR go away\r\n"])
                return self.flood()
            self.send([b"+OK hostile POP3 ready\r\n"])
            self.serve()
        except (BrokenPipeError, ConnectionResetError):
            self.stats.setdefault("end", "reset")

    def flood(self):
        a = self.server.args
        chunk = memoryview((b"flood " * 174763)[: 1 << 20])
        deadline = time.monotonic() + a.seconds
        self.request.settimeout(0.2)
        try:
            while time.monotonic() < deadline:
                try:
                    sent = self.request.send(chunk)
                except socket.timeout:
                    continue
                self.stats["bytes_out"] += sent
            self.stats["end"] = "flood over"
        except (BrokenPipeError, ConnectionResetError):
            self.stats["end"] = "client closed"

    def serve(self):
        a = self.server.args
        box = self.server.mailbox
        buffer = b""
        while True:
            data = self.request.recv(1 << 16)
            if not data:
                self.stats.setdefault("end", "client closed")
                return
            self.stats["bytes_in"] += len(data)
            buffer += data
            out = []
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                words = raw.strip().split()
                verb = words[0].upper() if words else b""
                self.stats["commands"] += 1
                if verb == b"QUIT":
                    out.append(b"+OK bye\r\n")
                    self.send(out)
                    self.stats["end"] = "quit"
                    return
                out.extend(self.answer(verb, words[1:], box))
                if a.mode == "flood" and verb == b"USER":
                    self.send(out)
                    return self.flood()
            if out:
                self.send(out)

    def answer(self, verb, args, box):
        a = self.server.args
        if verb == b"USER":
            return [b"-ERR no such user\r\n" if a.mode == "flood" else b"+OK\r\n"]
        if verb == b"PASS":
            return [b"+OK logged in\r\n"]
        if verb == b"STAT":
            return [f"+OK {a.count} {min(a.count * a.size, HUGE_COUNT)}\r\n".encode()]
        if verb == b"CAPA" and a.capa == "pipelining":
            return [b"+OK\r\nTOP\r\nUIDL\r\nPIPELINING\r\nUSER\r\n.\r\n"]
        if verb in (b"UIDL", b"LIST") and a.capa == "pipelining" and a.mode != "huge-count" and not args:
            lines = [b"+OK\r\n"]
            for i in range(1, a.count + 1):
                lines.append(f"{i} uid-{i:08d}\r\n".encode() if verb == b"UIDL" else f"{i} {box.size_of(i)}\r\n".encode())
            lines.append(b".\r\n")
            return [b"".join(lines)]
        if verb == b"TOP" and len(args) == 2 and args[0].isdigit():
            i = int(args[0])
            if 1 <= i <= a.count:
                self.stats["tops"] += 1
                return box.top(i)
            return [b"-ERR no such message\r\n"]
        if verb == b"NOOP":
            return [b"+OK\r\n"]
        return [b"-ERR not here\r\n"]

    def finish(self):
        self.stats["seconds"] = round(time.monotonic() - self.t0, 3)
        self.stats["closed_at"] = time.time()
        self.stats.setdefault("end", "reset")
        if self.server.args.stats:
            with self.server.stats_lock, open(self.server.args.stats, "a") as f:
                f.write(json.dumps(self.stats) + "\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    a = parse_args()
    server = Server(("127.0.0.1", a.port), Handler)
    server.args = a
    server.mailbox = Mailbox(a)
    server.stats_lock = threading.Lock()
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown).start())
    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.2)
    server.server_close()


if __name__ == "__main__":
    main()
