#!/usr/bin/env python3
"""An independent reader of the shell link descriptors.

read_shell_link.py <file>: checks that the file is UTF-8 text of "Key=value"
lines, each ended by LF, with known keys only (Target, Arguments,
Description, Icon, IconIndex a decimal number, URL), each at most once, and
prints them as "key: value" lines in file order. Exit 1 with the reason on
standard error otherwise.
"""
import sys

KNOWN = ("Target", "Arguments", "Description", "Icon", "IconIndex", "URL")


def main(argv):
    data = open(argv[1], "rb").read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        sys.stderr.write("link: not UTF-8: %s\n" % e)
        return 1
    if text and not text.endswith("\n"):
        sys.stderr.write("link: last line not ended\n")
        return 1
    seen = set()
    for line in text.split("\n")[:-1]:
        key, sep, value = line.partition("=")
        if not sep or key not in KNOWN:
            sys.stderr.write("link: unknown line %r\n" % line)
            return 1
        if key in seen:
            sys.stderr.write("link: %s twice\n" % key)
            return 1
        seen.add(key)
        if key == "IconIndex" and not value.lstrip("-").isdigit():
            sys.stderr.write("link: IconIndex %r\n" % value)
            return 1
        print("%s: %s" % (key, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
