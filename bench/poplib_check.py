#!/usr/bin/env python3
"""Reference client for the benchmarks: the same POP3 dialogue as one Vantro check (USER, PASS,
STAT, TOP i 300 for every message, one at a time, QUIT), done with Python's poplib.

The server is given as Vantro takes it: HOST:PORT (plain), pop3s://HOST:PORT (TLS from the first
byte) or pop3://HOST:PORT (STLS before the login). TLS checks the certificate and the host name
against the system's roots and those in --ca-file. Through bench/linksim, give the proxy's port.

Prints one JSON object: the message count, how many TOP replies were positive, the bytes
retrieved (every TOP reply as it came over the wire: status line, lines, terminating dot) and,
for TLS, the protocol version.

With --uidl it asks for one UIDL listing instead of the TOP replies, and reports how long that
took and its bytes: what a check that only lists unique ids has to wait for.
"""

import argparse
import json
import poplib
import ssl
import sys
import time


def parse_server(text):
    """(scheme, host, port) of HOST:PORT, pop3s://HOST[:PORT] or pop3://HOST[:PORT]."""
    scheme = "plain"
    lowered = text.lower()
    for prefix, name in (("pop3s://", "pop3s"), ("pop3://", "pop3")):
        if lowered.startswith(prefix):
            scheme, text = name, text[len(prefix):]
    default = 995 if scheme == "pop3s" else 110
    if text.startswith("["):
        host, _, rest = text[1:].partition("]")
        port = rest[1:] if rest.startswith(":") else ""
    else:
        host, colon, port = text.rpartition(":")
        if not colon:
            host, port = text, ""
    return scheme, host, int(port) if port else default


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="HOST:PORT, pop3s://HOST:PORT or pop3://HOST:PORT")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True, help="the password is its first line")
    parser.add_argument("--ca-file", help="PEM certificates to trust besides the system's roots")
    parser.add_argument("--lines", type=int, default=300, help="body lines asked for with TOP")
    parser.add_argument("--timeout", type=float, default=3600, help="seconds for any one socket operation")
    parser.add_argument("--uidl", action="store_true", help="one UIDL listing instead of the TOP replies")
    args = parser.parse_args()

    scheme, host, port = parse_server(args.server)
    with open(args.password_file, "rb") as f:
        password = f.readline().rstrip(b"\r\n").decode("latin-1")

    # Generated benchmark mail keeps its lines short; allow long ones all the same.
    poplib._MAXLINE = 1 << 20

    context = None
    if scheme != "plain":
        context = ssl.create_default_context(cafile=args.ca_file)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
    if scheme == "pop3s":
        client = poplib.POP3_SSL(host, port, timeout=args.timeout, context=context)
    else:
        client = poplib.POP3(host, port, timeout=args.timeout)
        if scheme == "pop3":
            client.stls(context)
    client.user(args.user)
    client.pass_(password)
    count, _size = client.stat()

    if args.uidl:
        started = time.perf_counter()
        status, ids, octets = client.uidl()
        seconds = time.perf_counter() - started
        client.quit()
        json.dump({"total": count, "uidl_ids": len(ids), "uidl_seconds": round(seconds, 6),
                   "uidl_bytes": len(status) + 2 + octets + 3}, sys.stdout)
        sys.stdout.write("\n")
        return 0 if len(ids) == count else 1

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
    tls = client.sock.version() if isinstance(client.sock, ssl.SSLSocket) else None
    client.quit()

    result = {"total": count, "top_ok": positive, "bytes": retrieved}
    if tls:
        result["tls"] = tls
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")
    return 0 if positive == count else 1


if __name__ == "__main__":
    sys.exit(main())
