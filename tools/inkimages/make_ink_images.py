#!/usr/bin/env python3
"""Draws the ink pictures of CarePanel's printer information window into
data/Maintenance/Image: 24-bit bitmaps of 29 x 100 pixels, stored bottom-up.

The window draws the level bar into columns 3 to 25 of the stored rows 3 to
81 (a level of 100 fills 79 rows), so the cartridge keeps those pixels as
its empty gauge; the warning and end symbols sit above the gauge, in rows 84
to 96, where their masks are white and everything else is black.
"""
import os
import struct
import sys

W, H = 29, 100


def save(path, pixel):
    stride = (W * 3 + 3) // 4 * 4
    rows = b""
    for y in range(H):  # stored bottom-up: row 0 is the bottom
        row = b"".join(bytes((b, g, r)) for (r, g, b) in (pixel(x, y) for x in range(W)))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def in_body(x, y):
    return 1 <= x <= 27 and 1 <= y <= 98


def on_edge(x, y):
    return x in (1, 27) or y in (1, 98)


def gauge(x, y):
    return 3 <= x <= 25 and 3 <= y <= 81


def triangle(x, y):  # apex at the top, rows 84 to 96
    if not 84 <= y <= 96:
        return False
    half = (96 - y) // 2 + 0
    return abs(x - 14) <= half + 0 and abs(x - 14) <= 6


def bang(x, y):
    return x == 14 and (88 <= y <= 93 or y == 86)


def circle(x, y):
    return (x - 14) ** 2 + (y - 90) ** 2 < 36


def minus(x, y):
    return 10 <= x <= 18 and 89 <= y <= 91


BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
EDGE = (64, 64, 64)


def cartridge(x, y):
    if not in_body(x, y):
        return WHITE  # cut away by the mask
    if on_edge(x, y):
        return EDGE
    if gauge(x, y):
        return (250, 250, 250)
    return (214, 214, 214)


def no_cartridge(x, y):
    if not in_body(x, y):
        return WHITE
    if on_edge(x, y):
        return (150, 150, 150)
    if gauge(x, y) and (abs((x - 3) * 78 - (y - 3) * 22) < 40 or abs((25 - x) * 78 - (y - 3) * 22) < 40):
        return (150, 150, 150)  # a cross over the empty gauge
    return (228, 228, 228)


def main(folder):
    save(os.path.join(folder, "InkCartridge.bmp"), cartridge)
    save(os.path.join(folder, "INk_Mask.bmp"), lambda x, y: WHITE if in_body(x, y) else BLACK)
    save(os.path.join(folder, "InkNo.bmp"), no_cartridge)
    save(os.path.join(folder, "InkWarning.bmp"),
         lambda x, y: (BLACK if bang(x, y) else (255, 192, 0)) if triangle(x, y) else BLACK)
    save(os.path.join(folder, "InkWarning_Mask.bmp"), lambda x, y: WHITE if triangle(x, y) else BLACK)
    save(os.path.join(folder, "InkEnd.bmp"),
         lambda x, y: (WHITE if minus(x, y) else (224, 0, 0)) if circle(x, y) else BLACK)
    save(os.path.join(folder, "InkEnd_Mask.bmp"), lambda x, y: WHITE if circle(x, y) else BLACK)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../data/Maintenance/Image"))
