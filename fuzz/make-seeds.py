#!/usr/bin/env python3
"""Writes the first inputs of every fuzz target into OUT/<target>/: the demo messages
(scripts/demo-messages) as a server sends them, and the cases our tests are built on.

Usage: fuzz/make-seeds.py OUT
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CRLF = b"\r\n"


def demo_messages():
    folder = ROOT / "scripts" / "demo-messages"
    return [p.read_bytes() for p in sorted(folder.rglob("*.eml"))]


def top_reply(message, size_in_status=True):
    """A TOP reply as a POP3 server sends it: status line, CR LF lines, dots stuffed, final dot."""
    lines = message.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    body = b"".join((b"." + l if l.startswith(b".") else l) + CRLF for l in lines)
    status = b"+OK %d octets" % len(message) if size_in_status else b"+OK"
    return status + CRLF + body + b"." + CRLF


def pieces(sizes, stream):
    """fuzz::Chunker's form: a count, the sizes (0: one line at a time), then the bytes."""
    return bytes([len(sizes)] + list(sizes)) + stream


def chunked(sizes, ending, stream):
    """The check's input: the pieces' sizes, how the connection ends, then the server's bytes."""
    return pieces(sizes, bytes([ending]) + stream)


def split(share_first, first, second, form=0):
    """Form byte, share byte, then two parts, the share chosen so the cut falls between them."""
    rest = first + second
    for share in range(256):
        if len(rest) * share // 256 == len(first):
            return bytes([form, share]) + rest
    raise ValueError("no share byte for these lengths")


def mailcheck_seeds(messages):
    login = b"+OK ready\r\n+OK\r\n+OK\r\n"
    tops = b"".join(top_reply(m) for m in messages)
    whole = login + b"+OK %d 9000\r\n" % len(messages) + tops + b"+OK bye\r\n"
    two = login + b"+OK 2 900\r\n" + top_reply(messages[0], False) + top_reply(messages[1])
    return {
        "dialogue-by-lines": chunked([0], 0, whole),
        "dialogue-in-7-byte-pieces": chunked([7], 1, two),
        "dialogue-in-odd-pieces": chunked([1, 13, 0, 200], 2, two),
        "greeting-refused": chunked([0], 0, b"-ERR go away\r\n"),
        "wrong-password": chunked([0], 0, b"+OK ready\r\n+OK\r\n-ERR [AUTH] Authentication failed.\r\n"),
        "mailbox-in-use": chunked([0], 0, b"+OK ready\r\n+OK\r\n-ERR [IN-USE] Mailbox in use\r\n"),
        "stat-refused": chunked([0], 3, login + b"-ERR no\r\n"),
        "empty-mailbox": chunked([0], 0, login + b"+OK 0 0\r\n+OK bye\r\n"),
        "negative-count": chunked([0], 0, login + b"+OK -5 0\r\n"),
        "count-beyond-31-bits": chunked([0], 4, login + b"+OK 2147483648 0\r\n-ERR\r\n-ERR\r\n"),
        "message-refused": chunked([0], 0, login + b"+OK 2 900\r\n-ERR no such message\r\n" + top_reply(messages[1])),
        "reply-cut-off": chunked([0], 1, login + b"+OK 1 900\r\n+OK\r\nSubject: cut\r\n"),
        "terminator-split": chunked([1], 0, login + b"+OK 1 9\r\n+OK\r\nA: b\r\n.\r\n"),
        "capabilities-with-stls": chunked([0], 0, b"+OK ready\r\n+OK\r\nTOP\r\nSTLS\r\nUSER\r\n.\r\n+OK begin TLS\r\n"
                                          + login[len(b"+OK ready\r\n"):]),
        "oversize-reply": chunked([200], 0, login + b"+OK 1 9\r\n+OK\r\n" + b"x" * 5000),
    }


def retrieval_seeds(messages):
    seeds = {}
    for i, m in enumerate(messages[:4]):
        seeds["message-%d-by-lines" % i] = pieces([0], top_reply(m))
        seeds["message-%d-in-pieces" % i] = pieces([5, 1, 64], top_reply(m))
    seeds["refused"] = pieces([1], b"-ERR no such message\r\n")
    seeds["stuffed-dot"] = pieces([0], b"+OK\r\n..\r\nx\r\n.\r\n")
    seeds["too-large"] = pieces([255], b"+OK\r\n" + b"y" * 2100)
    return seeds


def headerfields_seeds(messages):
    seeds = {}
    names = [b"From:", b"Subject:", b"Date:", b"To: ", b"Return-Path:"]
    for i, m in enumerate(messages):
        name = names[i % len(names)]
        seeds["demo-%02d" % i] = bytes([len(name)]) + name + top_reply(m)
    seeds["several-messages"] = bytes([5]) + b"From:" + b"\xff".join(top_reply(m) for m in messages[:3])
    rows = [
        b"+OK\r\nResent-From: a@x\r\nFrom: b@x\r\n\r\n.\r\n",
        b"+OK\r\nSubject:\r\n\tcontinued\r\n\r\n.\r\n",
        b"+OK\r\nSubject: x\r\n\r\n.\r\n",
        b"+OK\r\nX-From_: c@x\r\nPosted-Date: today\r\n\r\n.\r\n",
        b"+OK\r\nSubject: \x9b2J\x9d0;t\x9c\x07 \x85\x80\r\n\r\n.\r\n",
        b"From:   ",
    ]
    for i, block in enumerate(rows):
        seeds["rule-%d" % i] = bytes([8]) + b"Subject:" + block
    return seeds


def simple(texts, form=0):
    return {"case-%02d" % i: bytes([form]) + t for i, t in enumerate(texts)}


def main():
    out = pathlib.Path(sys.argv[1])
    messages = demo_messages()
    corpora = {
        "fuzz_mailcheck": mailcheck_seeds(messages),
        "fuzz_retrieval": retrieval_seeds(messages),
        "fuzz_headerfields": headerfields_seeds(messages),
        "fuzz_reportedsize": {"case-%02d" % i: t for i, t in enumerate([
            b"+OK 5000 octets\r\n", b"+OK\r\n", b"+OK &H1F4 octets\r\n", b"+OK 1.5e3\r\n",
            b"+OK -2147483648\r\n", b"+OK 99999999999\r\n", b"+OK 2 5\r\n"] + [top_reply(m) for m in messages[:3]])},
        "fuzz_numericvalue": simple([b"5", b" 3", b"0.5", b".25", b"1e3", b"1D2", b"&H10", b"&O17", b"-1.5e-3",
                                     b"1 2 3", b"+7", b"1e999", b"1e-999", b"&Hffffffffffffffffffff",
                                     b"0." + b"0" * 300 + b"1", b"1" + b"0" * 300 + b"e-3", b"4.9e-324",
                                     b"1.7976931348623157e308"]),
        "fuzz_statcount": {"case-%02d" % i: t for i, t in enumerate([
            b"+OK 2 900\r\n", b"+OK 0 0\r\n", b"+OK -5 0\r\n", b"+OK 2147483648 1\r\n", b"+OK 1.5 3\r\n",
            b"+OK\r\n", b"+OK 3\r\n"])},
        "fuzz_patternmatch": {"case-%02d" % i: split(0, p, t) for i, (p, t) in enumerate([
            (b"*@*.*", b"bob@host.org"), (b"???*@?*.??*", b"bob@example.com"), (b"*<???*>*", b"Bob <bob@x.org>"),
            (b"[a-z]#?*", b"x1yz"), (b"[!abc]*", b"d"), (b"*a*b", b"aaaaab"), (b"a[]b", b"ab")])},
        "fuzz_fingeraddress": simple([b"Bob <bob@example.org>", b"bob@example.org (Bob)", b"  root@127.0.0.1  ",
                                      b"a@b@c.org", b"Not Available", b"<ab> x", b"A <b<c>d@e.org>",
                                      b"\"Last, First\" <first.last@example.net>"]),
        "fuzz_fingerreply": {"case-%02d" % i: t for i, t in enumerate([
            b"Login: root\r\nDirectory: /root\r\nShell: /bin/sh\r\n", b"\x1b[2Jbell\x07\tend\x7f\x85\r\n",
            b"no line end", b"a\r\r\nb\n\nc"])},
        "fuzz_passwordcrypt": {"case-%02d" % i: split(0, k, s) for i, (k, s) in enumerate([
            (b"17,88,91,64,3,9,2,201,144,77,10,250,65", b"A2F337EF99E70EF5D09DECA481B0E02B"),
            (b"17,88,91,64,3,9,2,201,144,77,10,250,65", b"03565157B2ED678A"),
            (b"17, 88,91,64,3,9,2,201,144,77,10,250, 65", b"56AEE07586E76E84"),
            (b"not a list", b"BAEC74E363EDC03E"), (b"", b"abc")])},
        "fuzz_settings": {"case-%02d" % i: t for i, t in enumerate([
            b"[Startup]\nServer=pop.example.com\nUser=ann\nPass=A2F337EF99E70EF5D09DECA481B0E02B\nInterval=5\n"
            b"SoundFile=EMail1.wav\nStartMinimized=1\nServerListSize=2\nServerList0=pop.example.com\n"
            b"ServerList1=pop3s://mail.example.org:995\nNameListSize=2\nNameList0=ann\nNameList1=bob\n"
            b"PassListSize=2\nPassList0=A2F337EF99E70EF5D09DECA481B0E02B\nPassList1=03565157B2ED678A\n",
            b"[Startup]\nSoundFile=a,b , c\n", b"[Startup]\nServer=a\nUser=b\n[Other]\nServer=c\n",
            b"[Startup]\nPassKeyText=1,2,3\nPass=0011\nServerListSize=1e9\nStartMinimized=2.5\n",
            b"[Startup]\n=novalue\nInterval=\"quoted, value\"\nServer=h%3A1110\n"])},
        "fuzz_serveraddress": simple([b"pop.example.com", b"host:1110", b"[::1]:1110", b"pop3s://mail.example.org",
                                      b"pop3://h:0/", b"::1", b" POP3S://[fe80::1]:995/ "]),
    }
    for target, seeds in corpora.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
