#!/usr/bin/env python3
"""Reads a measurement file on its own: UTF-16LE with a byte-order mark, the
keyword lines, the data-format block and the data block. Prints one JSON
object: the stated and real size, the keywords in order, the columns and
the rows."""
import json
import sys

raw = open(sys.argv[1], "rb").read()
out = {"bytes": len(raw), "bom": raw[:2] == b"\xff\xfe"}
text = raw[2:].decode("utf-16-le")
out["crlf_only"] = text.count("\n") == text.count("\r\n")
lines = text.split("\r\n")
if lines and lines[-1] == "":
    lines.pop()
keywords, columns, rows, state = [], [], [], "header"
for line in lines:
    if state == "format":
        if line == "END_DATA_FORMAT":
            keywords.append(line)
            state = "header"
        else:
            columns = line.split("\t")
        continue
    if state == "data":
        if line == "END_DATA":
            keywords.append(line)
            state = "end"
        else:
            rows.append(line.split("\t"))
        continue
    key = line.split("\t", 1)[0]
    keywords.append(key)
    if key == "FILE_SIZE":
        out["file_size"] = int(line.split("\t")[1])
    elif key == "NUMBER_OF_SETS":
        out["sets"] = int(line.split("\t")[1])
    elif key == "BEGIN_DATA_FORMAT":
        state = "format"
    elif key == "BEGIN_DATA":
        state = "data"
    elif "\t" in line:
        out.setdefault("values", {})[key] = line.split("\t", 1)[1].strip('"')
print("bytes\t%d" % out["bytes"])
print("bom\t%d" % out["bom"])
print("crlf_only\t%d" % out["crlf_only"])
print("file_size\t%d" % out.get("file_size", -1))
print("sets\t%d" % out.get("sets", -1))
for k in keywords:
    print("keyword\t" + k)
for k, v in out.get("values", {}).items():
    print("value\t%s\t%s" % (k, v))
print("columns\t" + "\t".join(columns))
for r in rows:
    print("row\t" + "\t".join(r))
