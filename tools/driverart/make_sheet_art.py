#!/usr/bin/env python3
"""Writes the bitmaps of the sheet illustration and the paper-feed picture
into data/driver/art: sample pages (24 bits), printer pictures and their
page overlays (8 bits with a colour table)."""
import os
import struct
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '../../data/driver/art')

KEY = (0, 128, 128)  # background of the printer pictures


def write_bmp(path, width, height, pixels, palette=None):
    """pixels[y][x]: RGB tuples (24 bits) or palette indexes (8 bits); top row first."""
    bits = 8 if palette else 24
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            p = pixels[y][x]
            if palette:
                row.append(p)
            else:
                row += bytes((p[2], p[1], p[0]))
        row += b'\0' * (stride - len(row))
        rows.append(bytes(row))
    data = b''.join(rows)
    table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in (palette or []))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835,
                         len(palette or []), 0)
    offset = 14 + len(header) + len(table)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset))
        f.write(header + table + data)


def canvas(w, h, fill):
    return [[fill] * w for _ in range(h)]


def rect(px, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px[0]), x1)):
            px[y][x] = c


def frame(px, x0, y0, x1, y1, c):
    rect(px, x0, y0, x1, y0 + 1, c)
    rect(px, x0, y1 - 1, x1, y1, c)
    rect(px, x0, y0, x0 + 1, y1, c)
    rect(px, x1 - 1, y0, x1, y1, c)


def rotate90(px):  # clockwise
    h, w = len(px), len(px[0])
    return [[px[h - 1 - x][y] for x in range(h)] for y in range(w)]


def rotate180(px):
    return [list(reversed(r)) for r in reversed(px)]


# Seven-segment shapes of the digits on the sample pages.
SEGMENTS = {2: 'abged', 3: 'abgcd', 4: 'fgbc'}


def digit(px, n, x0, y0, w, h, t, c):
    s = SEGMENTS[n]
    m = y0 + h // 2
    if 'a' in s: rect(px, x0, y0, x0 + w, y0 + t, c)
    if 'g' in s: rect(px, x0, m - t // 2, x0 + w, m + t - t // 2, c)
    if 'd' in s: rect(px, x0, y0 + h - t, x0 + w, y0 + h, c)
    if 'f' in s: rect(px, x0, y0, x0 + t, m, c)
    if 'e' in s: rect(px, x0, m, x0 + t, y0 + h, c)
    if 'b' in s: rect(px, x0 + w - t, y0, x0 + w, m, c)
    if 'c' in s: rect(px, x0 + w - t, m, x0 + w, y0 + h, c)


def grey(c):
    v = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
    return (v, v, v)


def sample_page(w, h, colour):
    """A photo-like sample page: sky, sun, hills and a caption bar."""
    px = canvas(w, h, (255, 255, 255))
    for y in range(h * 3 // 5):
        rect(px, 0, y, w, y + 1, (120 + y * 100 // h, 170 + y * 60 // h, 235))
    cx, cy, r = w * 3 // 4, h // 5, min(w, h) // 8
    for y in range(cy - r, cy + r):
        for x in range(cx - r, cx + r):
            if (x - cx) ** 2 + (y - cy) ** 2 < r * r:
                px[y][x] = (250, 200, 40)
    for x in range(w):
        top = h * 3 // 5 - int(h * 0.12 * (1 - abs(x - w * 0.35) / (w * 0.7)))
        rect(px, x, top, x + 1, h * 4 // 5, (60, 150, 60))
    rect(px, w // 8, h * 17 // 20, w * 7 // 8, h * 17 // 20 + 3, (90, 90, 90))
    rect(px, w // 8, h * 18 // 20, w * 5 // 8, h * 18 // 20 + 3, (90, 90, 90))
    if not colour:
        px = [[grey(p) for p in row] for row in px]
    return px


def digit_page(w, h, n):
    px = canvas(w, h, (255, 255, 255))
    dw, dh = min(w, h) * 5 // 10, min(w, h) * 8 // 10
    digit(px, n, (w - dw) // 2, (h - dh) // 2, dw, dh, max(4, dw // 5), (160, 160, 160))
    return px


def write_samples():
    for lying, base in ((False, 2654), (True, 2659)):
        w, h = (111, 80) if lying else (80, 111)
        write_bmp(f'{OUT}/sample_{base}.bmp', w, h, sample_page(w, h, True))
        write_bmp(f'{OUT}/sample_{base + 1}.bmp', w, h, sample_page(w, h, False))
        for k, n in enumerate((2, 3, 4)):
            write_bmp(f'{OUT}/sample_{base + 2 + k}.bmp', w, h, digit_page(w, h, n))


PALETTE = [KEY, (0, 0, 0), (255, 255, 255), (128, 128, 128), (192, 192, 192), (64, 64, 64), (0, 90, 170)]
PALETTE += [(0, 0, 0)] * (256 - len(PALETTE))
K, BLACK, WHITE, GREY, LIGHT, DARK, BLUE = range(7)

# Paper of each picture as it leaves the printer (width, height in pixels):
# the size classes of the model's papers, from the photo sizes to A3.
PAPERS = {3100: (22, 26), 3150: (16, 20), 3200: (20, 30), 3250: (30, 20), 3300: (12, 16), 3350: (30, 34)}


def printer(paper=None, disc=False):
    px = canvas(65, 65, K)
    rect(px, 4, 30, 61, 56, LIGHT)        # body
    frame(px, 4, 30, 61, 56, DARK)
    rect(px, 8, 56, 57, 59, DARK)         # feet
    rect(px, 12, 36, 53, 39, DARK)        # output slot
    rect(px, 46, 48, 56, 51, BLUE)        # panel
    if paper:
        w, h = paper
        x0 = 32 - w // 2
        rect(px, x0, 38 - h, x0 + w, 38, WHITE)
        frame(px, x0, 38 - h, x0 + w, 38, BLACK)
        rect(px, 24, 26, 41, 30, GREY)    # rear feeder
    if disc:
        rect(px, 10, 40, 55, 44, GREY)    # tray
        frame(px, 10, 40, 55, 44, BLACK)
        for y in range(8, 40):
            for x in range(16, 49):
                d = (x - 32) ** 2 + (y - 24) ** 2
                if d < 14 * 14:
                    px[y][x] = WHITE if d > 3 * 3 else K
                if 13 * 13 <= d < 14 * 14:
                    px[y][x] = BLACK
    return px


# Overlay sizes by size class (28 to 34 wide, 30 to 33 high).
OVERLAYS = {3101: (30, 32), 3151: (28, 30), 3201: (30, 33), 3251: (34, 31), 3301: (28, 31), 3351: (32, 33)}


def letter_page(w, h):
    """A page with a large letter F, upright; white outside so that AND keeps the picture."""
    px = canvas(w, h, WHITE)
    frame(px, 2, 1, w - 2, h - 1, BLACK)
    t = 3
    x0, y0, lh = w // 3, h // 4, h // 2
    rect(px, x0, y0, x0 + t, y0 + lh, BLACK)
    rect(px, x0, y0, x0 + w // 3, y0 + t, BLACK)
    rect(px, x0, y0 + lh // 2 - 1, x0 + w // 4, y0 + lh // 2 + 2, BLACK)
    return px


def fit(px, w, h):
    out = canvas(w, h, WHITE)
    ph, pw = len(px), len(px[0])
    for y in range(min(h, ph)):
        for x in range(min(w, pw)):
            out[y][x] = px[y][x]
    return out


def write_feed():
    for pid, paper in PAPERS.items():
        write_bmp(f'{OUT}/feed_{pid}.bmp', 65, 65, printer(paper), PALETTE)
    write_bmp(f'{OUT}/feed_4000.bmp', 65, 65, printer(disc=True), PALETTE)
    for base, (w, h) in OVERLAYS.items():
        upright = letter_page(w, h)
        lying = fit(rotate90(letter_page(h, w)), w, h)
        for off, px in ((0, upright), (5, rotate180(upright)), (10, lying), (15, rotate180(lying))):
            write_bmp(f'{OUT}/feed_{base + off}.bmp', w, h, px, PALETTE)


if __name__ == '__main__':
    write_samples()
    write_feed()
