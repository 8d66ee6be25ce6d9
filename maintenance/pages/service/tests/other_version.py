"""Copies a printer backup archive with another minor system version in its
version file ("[Version_Info] Version=a.b.c" becomes a.(b+1).c)."""
import re
import sys
import zipfile

source, target = sys.argv[1], sys.argv[2]
changed = False
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        name = item.filename.rsplit("/", 1)[-1]
        if name.startswith("ZEL_Version_") and name.endswith(".ini"):
            encoding = "utf-16" if data[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8"
            text = data.decode(encoding)
            section = ""
            lines = []
            for line in text.splitlines(keepends=True):
                head = line.strip()
                if head.startswith("["):
                    section = head
                m = re.match(r"(\s*Version\s*=\s*)(\d+)\.(\d+)\.(\d+)(.*)", line, re.S)
                if section == "[Version_Info]" and m:
                    line = f"{m.group(1)}{m.group(2)}.{int(m.group(3)) + 1}.{m.group(4)}{m.group(5)}"
                    changed = True
                lines.append(line)
            data = "".join(lines).encode(encoding)
        zout.writestr(item, data)
print("changed" if changed else "")
sys.exit(0 if changed else 1)
