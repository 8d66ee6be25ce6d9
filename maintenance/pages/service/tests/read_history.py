"""Reads a saved movement history file as another program would and prints
what it found: the byte-order mark, the line ends, the head lines, the
number of error lines and the code and date of the first and last."""
import sys

data = open(sys.argv[1], "rb").read()
print("bom ok" if data[:2] == b"\xff\xfe" else "bom missing")
text = data[2:].decode("utf-16-le")
lines = text.split("\r\n")
print("crlf ok" if lines[-1] == "" and "\n" not in "".join(lines) else "crlf broken")
lines = lines[:-1]
for line in lines:
    if not line.startswith("Error ID") and "\t" in line and line.split("\t")[0] in (
            "Date", "Printer", "Serial Number", "Total Number Of Copies", "Number Of Copies",
            "Number Of Head Cleaning"):
        print(line)
head = lines.index("Error ID\tCode\tDate\tError Details")
errors = [l.split("\t") for l in lines[head + 1:]]
print("errors %d" % len(errors))
if errors:
    print("first %s\t%s" % (errors[0][1], errors[0][2]))
    print("last %s\t%s" % (errors[-1][1], errors[-1][2]))
