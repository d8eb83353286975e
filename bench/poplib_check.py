#!/usr/bin/env python3
"""Reference client for bench/check-bench.sh: the same POP3 dialogue as one Vantro check
(USER, PASS, STAT, TOP i 300 for every message, QUIT), done with Python's poplib.

Prints one JSON object: the message count, how many TOP replies were positive, and the bytes
retrieved (every TOP reply as it came over the wire: status line, lines, terminating dot).
"""

import argparse
import json
import poplib
import sys


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="HOST:PORT")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True, help="the password is its first line")
    parser.add_argument("--lines", type=int, default=300, help="body lines asked for with TOP")
    args = parser.parse_args()

    host, _, port = args.server.rpartition(":")
    with open(args.password_file, "rb") as f:
        password = f.readline().rstrip(b"\r\n").decode("latin-1")

    # Generated benchmark mail keeps its lines short; allow long ones all the same.
    poplib._MAXLINE = 1 << 20

    client = poplib.POP3(host or args.server, int(port) if port else 110, timeout=600)
    client.user(args.user)
    client.pass_(password)
    count, _size = client.stat()

    retrieved = 0
    positive = 0
    for number in range(1, count + 1):
        try:
            status, lines, octets = client.top(number, args.lines)
        except poplib.error_proto:
            continue
        positive += 1
        # poplib counts each line with its line end but without the byte-stuffing dot it
        # removed; every line that now starts with "." had one. Add the status line and the
        # terminating ".\r\n" to get the reply as sent.
        stuffed = sum(1 for line in lines if line.startswith(b"."))
        retrieved += len(status) + 2 + octets + stuffed + 3
    client.quit()

    json.dump({"total": count, "top_ok": positive, "bytes": retrieved}, sys.stdout)
    sys.stdout.write("\n")
    return 0 if positive == count else 1


if __name__ == "__main__":
    sys.exit(main())
