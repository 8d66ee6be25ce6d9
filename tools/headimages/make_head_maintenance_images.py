#!/usr/bin/env python3
"""Draws the pictures of CarePanel's guided head maintenance page into
data/Maintenance/Image: the eight guide pictures (HeadMaintenance1_1 to
3_2, 270 x 176 pixels, the size of the page's picture control) and the
Prev and Next arrow buttons (24 x 24: normal, pushed, disabled) with their
shape mask, all 24-bit bitmaps stored bottom-up.

The drawings are schematic front views of the printer's maintenance area
as the operator sees it with the front cover open: the carriage with its
six heads in a row, the wiper blade and the caps below them, and the
cleaning stick of the maintenance kit.
"""
import os
import struct
import sys


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]  # row 0 is the top

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.rect(x0, y0, x1, y0 + t - 1, c)
        self.rect(x0, y1 - t + 1, x1, y1, c)
        self.rect(x0, y0, x0 + t - 1, y1, c)
        self.rect(x1 - t + 1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, t=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i // n
            y = y0 + (y1 - y0) * i // n
            self.rect(x - t // 2, y - t // 2, x + t // 2, y + t // 2, c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def triangle(self, pts, c):
        (xa, ya), (xb, yb), (xc, yc) = pts
        for y in range(min(ya, yb, yc), max(ya, yb, yc) + 1):
            for x in range(min(xa, xb, xc), max(xa, xb, xc) + 1):
                d1 = (x - xb) * (ya - yb) - (xa - xb) * (y - yb)
                d2 = (x - xc) * (yb - yc) - (xb - xc) * (y - yc)
                d3 = (x - xa) * (yc - ya) - (xc - xa) * (y - ya)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.put(x, y, c)

    def save(self, path):
        stride = (self.w * 3 + 3) // 4 * 4
        rows = b""
        for y in range(self.h - 1, -1, -1):  # bottom-up
            row = b"".join(bytes((b, g, r)) for (r, g, b) in self.px[y])
            rows += row + b"\0" * (stride - len(row))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + rows)


W, H = 270, 176
PAPER = (248, 248, 244)
BODY = (206, 210, 214)
DARK = (70, 74, 80)
EDGE = (40, 40, 40)
HIGHLIGHT = (230, 40, 30)   # what the operator works on
STICK = (250, 250, 250)
FOAM = (120, 190, 240)
GLOVE = (90, 160, 90)
LIQUID = (150, 200, 255)
# The head colours in the carriage's order (black, cyan, light magenta,
# light cyan, magenta, yellow), as the ink labels show them.
HEADS = [(30, 30, 30), (0, 160, 220), (240, 150, 200), (140, 210, 240), (210, 0, 120), (250, 210, 0)]


def printer(c, cover_open):
    c.rect(20, 30, 250, 160, BODY)
    c.frame(20, 30, 250, 160, EDGE, 2)
    c.rect(30, 140, 240, 152, DARK)  # paper exit
    if cover_open:
        c.rect(40, 44, 230, 128, (40, 44, 50))  # the opening
        c.frame(40, 44, 230, 128, EDGE, 2)
        # the cover swung up, seen from its edge
        c.triangle([(40, 44), (230, 44), (135, 8)], (180, 186, 192))
        c.line(40, 44, 135, 8, EDGE, 2)
        c.line(230, 44, 135, 8, EDGE, 2)
    else:
        c.rect(40, 44, 230, 128, (186, 192, 198))
        c.frame(40, 44, 230, 128, EDGE, 2)
        c.rect(120, 118, 150, 122, DARK)  # handle


def carriage(c, x0, y0, highlight_edges):
    c.rect(x0, y0, x0 + 150, y0 + 40, (150, 154, 160))
    c.frame(x0, y0, x0 + 150, y0 + 40, EDGE, 2)
    for i, col in enumerate(HEADS):
        hx = x0 + 8 + i * 24
        c.rect(hx, y0 + 10, hx + 16, y0 + 32, col)
        c.frame(hx, y0 + 10, hx + 16, y0 + 32, EDGE)
    if highlight_edges:
        c.frame(x0 - 3, y0 - 3, x0 + 153, y0 + 43, HIGHLIGHT, 2)


def stick(c, x0, y0, x1, y1):
    c.line(x0, y0, x1, y1, STICK, 5)
    c.line(x0, y0, x1, y1, EDGE, 1)
    c.disc(x1, y1, 7, FOAM)


def arrow(c, x0, y0, x1, y1):
    c.line(x0, y0, x1, y1, HIGHLIGHT, 3)
    c.disc(x1, y1, 4, HIGHLIGHT)


def wiper(c, x0, y0, highlight):
    c.rect(x0, y0, x0 + 20, y0 + 46, (60, 60, 66))  # the blade, edge on
    c.rect(x0 - 10, y0 + 46, x0 + 30, y0 + 54, DARK)
    for i in range(3):  # caps beside it
        cx = x0 + 48 + i * 34
        c.rect(cx, y0 + 24, cx + 26, y0 + 54, (110, 114, 120))
        c.frame(cx, y0 + 24, cx + 26, y0 + 54, EDGE)
    if highlight:
        c.frame(x0 - 4, y0 - 4, x0 + 24, y0 + 50, HIGHLIGHT, 2)


def page_1_1(c):
    printer(c, True)
    carriage(c, 60, 60, False)
    arrow(c, 200, 150, 200, 60)


def page_1_2(c):
    # gloves, cleaning sticks and the liquid bottle on the bench
    for gx in (40, 100):
        c.rect(gx, 70, gx + 40, 140, GLOVE)
        for f in range(4):
            c.rect(gx + 2 + f * 10, 40, gx + 8 + f * 10, 72, GLOVE)
        c.rect(gx - 12, 95, gx, 110, GLOVE)
    for i in range(3):
        stick(c, 160 + i * 12, 150, 170 + i * 12, 50)
    c.rect(215, 70, 250, 150, LIQUID)
    c.frame(215, 70, 250, 150, EDGE, 2)
    c.rect(225, 56, 240, 70, DARK)


def page_1_3(c):
    c.rect(150, 60, 200, 150, LIQUID)
    c.frame(150, 60, 200, 150, EDGE, 2)
    c.rect(165, 44, 185, 60, DARK)
    for i in range(4):  # drops
        c.disc(130, 70 + i * 14, 3, (60, 140, 230))
    stick(c, 40, 150, 122, 60)


def page_closed(c, step_button):
    printer(c, False)
    # the next step's button on the screen
    c.rect(70, 150 - 120, 200, 150 - 96, (236, 236, 236))
    c.frame(70, 30, 200, 54, EDGE, 2)
    for i in range(step_button):
        c.disc(90 + i * 14, 42, 4, HIGHLIGHT)


def page_2_1(c):
    printer(c, True)
    carriage(c, 60, 60, True)
    stick(c, 230, 150, 214, 64)


def page_3_1(c):
    printer(c, True)
    wiper(c, 70, 66, True)
    stick(c, 40, 150, 84, 62)


PAGES = {
    "HeadMaintenance1_1.bmp": page_1_1,
    "HeadMaintenance1_2.bmp": page_1_2,
    "HeadMaintenance1_3.bmp": page_1_3,
    "HeadMaintenance1_4.bmp": lambda c: page_closed(c, 2),
    "HeadMaintenance2_1.bmp": page_2_1,
    "HeadMaintenance2_2.bmp": lambda c: page_closed(c, 3),
    "HeadMaintenance3_1.bmp": page_3_1,
    "HeadMaintenance3_2.bmp": lambda c: page_closed(c, 4),
}

B = 24


def round_button(face, arrow_colour, left, pushed):
    c = Canvas(B, B, (0, 0, 0))
    c.disc(11, 11, 11, (90, 90, 96))
    c.disc(11, 11, 10, face)
    dx = 1 if pushed else 0
    if left:
        c.triangle([(6 + dx, 11 + dx), (15 + dx, 5 + dx), (15 + dx, 17 + dx)], arrow_colour)
    else:
        c.triangle([(17 + dx, 11 + dx), (8 + dx, 5 + dx), (8 + dx, 17 + dx)], arrow_colour)
    return c


def main(folder):
    for name, draw in PAGES.items():
        c = Canvas(W, H, PAPER)
        draw(c)
        c.frame(0, 0, W - 1, H - 1, (160, 160, 160))
        c.save(os.path.join(folder, name))
    for side, left in (("Left", True), ("Right", False)):
        round_button((70, 120, 200), (255, 255, 255), left, False).save(os.path.join(folder, f"ZELEL_{side}Arrow.bmp"))
        round_button((40, 80, 150), (255, 255, 255), left, True).save(os.path.join(folder, f"ZELEL_{side}ArrowDown.bmp"))
        round_button((200, 200, 200), (150, 150, 150), left, False).save(
            os.path.join(folder, f"ZELEL_{side}ArrowDisable.bmp"))
    mask = Canvas(B, B, (0, 0, 0))  # black: the parent's background shows
    mask.disc(11, 11, 11, (255, 255, 255))
    mask.save(os.path.join(folder, "ZELEL_ButtonMask.bmp"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../data/Maintenance/Image"))
