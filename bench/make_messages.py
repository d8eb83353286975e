#!/usr/bin/env python3
"""Writes COUNT realistic mail messages (msg-000000.eml, ...) into OUT for the benchmarks.

Message i depends only on (SEED, i), so the first 1,000 of 10,000 are the 1,000 set, and
messages past a mailbox's count can be delivered later as new mail. Headers with Received lines
and the usual sender forms; plain bodies of a few KB, some of tens of KB, one in twenty with an
attachment of up to some hundred KB; now and then a quoted reply or a line starting with "."
(sent byte-stuffed). About 26 KB a message.

Usage: bench/make_messages.py OUT COUNT SEED [FIRST]   (FIRST: start at message FIRST, default 0)
"""
import base64, datetime, os, random, sys

out, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
start_number = int(sys.argv[4]) if len(sys.argv) > 4 else 0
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
for i in range(start_number, count):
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
