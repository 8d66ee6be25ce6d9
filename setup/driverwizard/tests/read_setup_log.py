#!/usr/bin/env python3
"""An independent reader of DriverWizard's setup log.

read_setup_log.py <log> [--kinds k,k,...] [--has TEXT]... [--lacks TEXT]...

The file must begin with the byte-order mark FF FE and hold UTF-16LE lines
ended by CR LF, each "YYYY-MM-DD hh:mm:ss mmm >> " and one of the six line
kinds. --kinds names the exact set of kinds present (message, step,
public_in, public_out, private_in, private_out; "none" for an empty log);
--has and --lacks look for a text in the lines. Exit 0 when all holds, else
1 with the reason on standard error.
"""
import re
import sys

STAMP = re.compile(r"^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) (\d{3}) >> (.*)$")
KINDS = [
    ("message", re.compile(r"^\*\*\* .* \*\*\*$")),
    ("step", re.compile(r"^<<< \w+::\w+:.* >>>$")),
    ("public_out", re.compile(r"^@@public  => \w+::\w+:return = .*$")),
    ("public_in", re.compile(r"^@@public  \w+::\w+\(.*\)$")),
    ("private_out", re.compile(r"^##private => \w+::\w+:return = .*$")),
    ("private_in", re.compile(r"^##private \w+::\w+\(.*\)$")),
]


def fail(why):
    sys.stderr.write("setup log: %s\n" % why)
    sys.exit(1)


def main(argv):
    if len(argv) < 2:
        fail("no file named")
    want_kinds, has, lacks = None, [], []
    i = 2
    while i < len(argv):
        if argv[i] == "--kinds":
            want_kinds = set() if argv[i + 1] == "none" else set(argv[i + 1].split(","))
        elif argv[i] == "--has":
            has.append(argv[i + 1])
        elif argv[i] == "--lacks":
            lacks.append(argv[i + 1])
        else:
            fail("unknown option " + argv[i])
        i += 2
    data = open(argv[1], "rb").read()
    if data[:2] != b"\xff\xfe":
        fail("no byte-order mark FF FE")
    body = data[2:]
    if len(body) % 2:
        fail("odd number of bytes")
    text = body.decode("utf-16-le")
    if text and not text.endswith("\r\n"):
        fail("last line not ended by CR LF")
    lines = text.split("\r\n")[:-1] if text else []
    seen = set()
    for n, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            fail("line %d holds a lone CR or LF" % n)
        m = STAMP.match(line)
        if not m:
            fail("line %d has no time stamp: %r" % (n, line))
        year, month, day, hour, minute, second, milli = (int(g) for g in m.groups()[:7])
        if not (1 <= month <= 12 and 1 <= day <= 31 and hour < 24 and minute < 60 and second < 62 and milli < 1000):
            fail("line %d has a bad time: %r" % (n, line))
        for kind, pattern in KINDS:
            if pattern.match(m.group(8)):
                seen.add(kind)
                break
        else:
            fail("line %d is of no kind: %r" % (n, m.group(8)))
    if want_kinds is not None and seen != want_kinds:
        fail("kinds %s, expected %s" % (sorted(seen), sorted(want_kinds)))
    for t in has:
        if not any(t in line for line in lines):
            fail("no line holds %r" % t)
    for t in lacks:
        if any(t in line for line in lines):
            fail("a line holds %r" % t)
    print("%d lines, kinds %s" % (len(lines), ",".join(sorted(seen)) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
