#!/usr/bin/env python3
"""Draws the setup's animations as frame strips (the window layer's own
animation format) and the shell's printer icons, and writes them into a
folder:

  FileCopy.zfs FileMove.zfs FileDel.zfs FindEath.zfs  (the shell bundle)
  Install.zfs Uninstall.zfs                           (DriverWizard's bundle)
  Printer17.ico Printer140.ico Printer168.ico Printer169.ico Driver177.ico
  Application184.ico                                  (the shell bundle)

Icons are 32 x 32, 32-bit with an AND mask: a local printer, one on the
network (a cable below it), the default printer (a check mark), the
default network printer, a driver without a printer (a disc) and an
application (a window).

Each strip is 96 x 48 pixels, 10 frames of 100 ms: a sheet travelling
between two shapes. Pixels are blue, green, red, alpha; alpha 0 lets the
background through.

  draw_strips.py <output folder>
"""
import math
import os
import struct
import sys

W, H, FRAMES, MS = 96, 48, 10, 100

FOLDER = (0xE8, 0xB0, 0x30)   # yellow folder
EDGE = (0x80, 0x60, 0x10)
PAPER = (0xFF, 0xFF, 0xFF)
LINE = (0x40, 0x40, 0x40)
BIN = (0x70, 0x78, 0x80)
GLOBE = (0x30, 0x70, 0xD0)
LAND = (0x40, 0xA0, 0x40)
PRINTER = (0x90, 0x90, 0x98)
BOX = (0xC0, 0x90, 0x50)
RED = (0xD0, 0x30, 0x30)


class Frame:
    def __init__(self):
        self.px = [[None] * W for _ in range(H)]

    def rect(self, x0, y0, x1, y1, fill, edge=None):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                border = edge and (x in (x0, x1 - 1) or y in (y0, y1 - 1))
                self.px[y][x] = edge if border else fill

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(max(0, cy - r - 1), min(H, cy + r + 2)):
            for x in range(max(0, cx - r - 1), min(W, cx + r + 2)):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.px[y][x] = edge if edge and d > r - 1.2 else fill

    def sheet(self, x, y):
        self.rect(x, y, x + 12, y + 16, PAPER, LINE)
        for k in range(3):
            self.rect(x + 3, y + 4 + 3 * k, x + 9, y + 5 + 3 * k, LINE)

    def folder(self, x, y):
        self.rect(x, y, x + 10, y + 4, FOLDER, EDGE)
        self.rect(x, y + 3, x + 24, y + 20, FOLDER, EDGE)

    def bytes(self):
        out = bytearray()
        for row in self.px:
            for p in row:
                out += bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 0xFF))
        return bytes(out)


def travel(i, x0, x1, lift=10):
    t = i / (FRAMES - 1)
    x = round(x0 + (x1 - x0) * t)
    y = round(22 - lift * math.sin(math.pi * t))
    return x, y


def copy_like(i, dest_folder=True, keep=True):
    f = Frame()
    f.folder(4, 22)
    if dest_folder:
        f.folder(68, 22)
    x, y = travel(i, 10, 74)
    if keep:
        f.sheet(10, 24)
    f.sheet(x, y)
    return f


def delete(i):
    f = Frame()
    f.folder(4, 22)
    f.rect(70, 24, 90, 44, BIN, LINE)
    f.rect(68, 20, 92, 24, BIN, LINE)
    x, y = travel(i, 10, 74, 14)
    if i < FRAMES - 1:
        f.sheet(x, min(y, 8 + i * 2))
    return f


def find(i):
    f = Frame()
    f.disc(30, 24, 18, GLOBE, LINE)
    f.rect(20, 14, 30, 22, LAND)
    f.rect(32, 26, 42, 34, LAND)
    # A magnifier sweeping over the globe.
    cx = 50 + round(20 * math.sin(2 * math.pi * i / FRAMES))
    f.disc(cx, 20, 8, (0xD8, 0xEC, 0xFF), LINE)
    for k in range(8):
        f.rect(cx + 5 + k, 26 + k, cx + 7 + k, 28 + k, LINE)
    return f


def install(i, reverse=False):
    f = Frame()
    f.rect(4, 20, 28, 42, BOX, EDGE)
    f.rect(64, 24, 92, 42, PRINTER, LINE)
    f.rect(70, 18, 86, 24, PAPER, LINE)
    x, y = travel(FRAMES - 1 - i if reverse else i, 10, 72)
    f.sheet(x, y)
    f.rect(86, 28, 89, 31, RED if i % 2 else LAND)
    return f


STRIPS = {
    "FileCopy": lambda i: copy_like(i),
    "FileMove": lambda i: copy_like(i, keep=False),
    "FileDel": delete,
    "FindEath": find,
    "Install": install,
    "Uninstall": lambda i: install(i, True),
}


def strip(draw):
    head = b"ZFS1" + struct.pack("<5I", W, H, FRAMES, MS, 0)
    return head + b"".join(draw(i).bytes() for i in range(FRAMES))


def icon(kind):
    f = Frame()
    if kind in ("printer", "network", "default", "default-network"):
        f.rect(4, 12, 28, 24, PRINTER, LINE)
        f.rect(9, 4, 23, 12, PAPER, LINE)
        f.rect(9, 20, 23, 27, PAPER, LINE)
        f.rect(23, 15, 26, 17, LAND)
    if kind in ("network", "default-network"):
        f.rect(15, 27, 17, 30, LINE)
        f.rect(6, 29, 26, 31, LINE)
    if kind in ("default", "default-network"):
        for k in range(6):
            f.rect(1 + k, 6 + k, 3 + k, 8 + k, LINE)
        for k in range(8):
            f.rect(7 + k, 10 - k, 9 + k, 12 - k, LINE)
    if kind == "driver":
        f.disc(16, 16, 12, GLOBE, LINE)
        f.disc(16, 16, 3, PAPER, LINE)
    if kind == "application":
        f.rect(3, 5, 29, 27, PAPER, LINE)
        f.rect(3, 5, 29, 10, GLOBE, LINE)
    return f


def ico(frame, size=32):
    # Rows bottom-up as a DIB; the AND mask 1 where transparent.
    rows = []
    mask = []
    for y in range(size - 1, -1, -1):
        row = bytearray()
        bits = 0
        mrow = bytearray()
        for x in range(size):
            p = frame.px[y][x] if y < H and x < W else None
            if p is None:
                row += bytes((0, 0, 0, 0))
                bits = (bits << 1) | 1
            else:
                row += bytes((p[2], p[1], p[0], 0xFF))
                bits <<= 1
            if x % 8 == 7:
                mrow.append(bits & 0xFF)
                bits = 0
        while len(mrow) % 4:
            mrow.append(0)
        rows.append(bytes(row))
        mask.append(bytes(mrow))
    image = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0) + b"".join(rows) + b"".join(mask)
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    return head + image


ICONS = {
    "Printer17": "printer",
    "Printer140": "network",
    "Printer168": "default",
    "Printer169": "default-network",
    "Driver177": "driver",
    "Application184": "application",
}


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, draw in STRIPS.items():
        with open(os.path.join(sys.argv[1], name + ".zfs"), "wb") as out:
            out.write(strip(draw))
    for name, kind in ICONS.items():
        with open(os.path.join(sys.argv[1], name + ".ico"), "wb") as out:
            out.write(ico(icon(kind)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
