#!/usr/bin/env python3
"""Writes the bitmaps of the page set-up page and its dialogs into
data/driver/art (24 bits, on the key colour 0x808000 where a picture has
a transparent background):
  2630..2645 orientation pictures: 2630 + 8 mirror + rotate180 + 2 landscape
             + 4 monochrome (32 x 40)
  2646..2653 copies pictures: 2646 + 2 collated + (not reverse) + 4
             monochrome (28 x 28)
  5910..5923 n-up order pictures (24 x 24)
  6000..6003 poster page images: upright, lying, and the borderless
             variants (white background, drawn with AND)
  6100..6102 binding edge pictures: left, top, right (24 x 24)"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_sheet_art import write_bmp, canvas, rect, frame, rotate90, rotate180, grey, sample_page  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '../../data/driver/art')
KEY = (0, 128, 128)
BLACK, WHITE, GREY = (0, 0, 0), (255, 255, 255), (128, 128, 128)
RED, BLUE, GREEN = (220, 40, 40), (40, 80, 220), (40, 150, 60)

# 3 x 5 digits for the numbered cells.
DIGITS = {
    1: ['.#.', '##.', '.#.', '.#.', '###'],
    2: ['##.', '..#', '.#.', '#..', '###'],
    3: ['##.', '..#', '.#.', '..#', '##.'],
    4: ['#.#', '#.#', '###', '..#', '..#'],
}


def small_digit(px, n, x0, y0, c, scale=1):
    for y, row in enumerate(DIGITS[n]):
        for x, ch in enumerate(row):
            if ch == '#':
                rect(px, x0 + x * scale, y0 + y * scale, x0 + (x + 1) * scale, y0 + (y + 1) * scale, c)


def mirror(px):
    return [list(reversed(r)) for r in px]


def glyph(colour):
    """An F with a coloured dot: shows turning and mirroring."""
    g = canvas(12, 16, None)
    c = BLUE if colour else GREY
    rect(g, 2, 1, 4, 15, c)
    rect(g, 2, 1, 11, 3, c)
    rect(g, 2, 7, 9, 9, c)
    rect(g, 8, 12, 11, 15, RED if colour else (90, 90, 90))
    return g


def orientation(mirrored, turned, landscape, mono):
    w, h = 32, 40
    px = canvas(w, h, KEY)
    pw, ph = (30, 22) if landscape else (22, 30)
    x0, y0 = (w - pw) // 2, (h - ph) // 2
    rect(px, x0, y0, x0 + pw, y0 + ph, WHITE)
    frame(px, x0, y0, x0 + pw, y0 + ph, BLACK)
    g = glyph(not mono)
    if landscape:
        g = rotate90(rotate180(g))  # the page's top to the left
    if turned:
        g = rotate180(g)
    if mirrored:
        g = mirror(g)
    gh, gw = len(g), len(g[0])
    gx, gy = x0 + (pw - gw) // 2, y0 + (ph - gh) // 2
    for y in range(gh):
        for x in range(gw):
            if g[y][x] is not None:
                px[gy + y][gx + x] = g[y][x]
    return px


def copies(collated, forward, mono):
    """Two copies of a two-page job, one row per sheet pile."""
    px = canvas(28, 28, KEY)
    order = [1, 2] if forward else [2, 1]
    rows = [order, order] if collated else [[order[0], order[0]], [order[1], order[1]]]
    edge = GREY if mono else BLUE
    for r, row in enumerate(rows):
        for c, n in enumerate(row):
            x0, y0 = 2 + c * 13, 1 + r * 14
            rect(px, x0, y0, x0 + 11, y0 + 12, WHITE)
            frame(px, x0, y0, x0 + 11, y0 + 12, edge)
            small_digit(px, n, x0 + 4, y0 + 3, BLACK if mono else RED)
    return px


def cells(upright, count, order):
    """A sheet cut into numbered cells; order gives the cell of each page."""
    px = canvas(24, 24, KEY)
    w, h = (16, 22) if upright else (22, 16)
    x0, y0 = (24 - w) // 2, (24 - h) // 2
    rect(px, x0, y0, x0 + w, y0 + h, WHITE)
    frame(px, x0, y0, x0 + w, y0 + h, BLACK)
    cols, rws = order['grid']
    cw, ch = w // cols, h // rws
    for page, (c, r) in enumerate(order['cells'][:count]):
        cx, cy = x0 + c * cw, y0 + r * ch
        frame(px, cx + 1, cy + 1, cx + cw - 1, cy + ch - 1, GREY)
        small_digit(px, page + 1, cx + (cw - 3) // 2, cy + (ch - 5) // 2, BLUE)
    return px


def write_nup():
    # Two pages: side by side left to right, right to left, top to bottom.
    side = {'grid': (2, 1)}
    stacked = {'grid': (1, 2)}
    pictures = {
        5910: cells(False, 2, dict(side, cells=[(0, 0), (1, 0)])),
        5911: cells(False, 2, dict(side, cells=[(1, 0), (0, 0)])),
        5912: cells(True, 2, dict(stacked, cells=[(0, 0), (0, 1)])),
        5913: cells(True, 2, dict(stacked, cells=[(0, 0), (0, 1)])),
        5914: cells(True, 2, dict(stacked, cells=[(0, 1), (0, 0)])),
        5915: cells(False, 2, dict(side, cells=[(0, 0), (1, 0)])),
    }
    # Four pages: from the top left across, top right across, top left
    # down, top right down; on a lying sheet, then on an upright one.
    orders = [[(0, 0), (1, 0), (0, 1), (1, 1)], [(1, 0), (0, 0), (1, 1), (0, 1)],
              [(0, 0), (0, 1), (1, 0), (1, 1)], [(1, 0), (1, 1), (0, 0), (0, 1)]]
    for i, o in enumerate(orders):
        pictures[5916 + i] = cells(False, 4, {'grid': (2, 2), 'cells': o})
        pictures[5920 + i] = cells(True, 4, {'grid': (2, 2), 'cells': o})
    for pid, px in pictures.items():
        write_bmp(f'{OUT}/nup_{pid}.bmp', 24, 24, px)


def write_poster():
    for pid, (w, h) in ((6000, (80, 111)), (6001, (111, 80)), (6002, (88, 120)), (6003, (120, 88))):
        px = sample_page(w, h, True)
        if pid < 6002:
            # With borders: a white margin round the picture.
            for y in range(h):
                for x in range(w):
                    if x < 4 or y < 4 or x >= w - 4 or y >= h - 4:
                        px[y][x] = WHITE
        write_bmp(f'{OUT}/poster_{pid}.bmp', w, h, px)


def write_binding():
    for pid, edge in ((6100, 'left'), (6101, 'top'), (6102, 'right')):
        px = canvas(24, 24, KEY)
        rect(px, 4, 2, 20, 22, WHITE)
        frame(px, 4, 2, 20, 22, BLACK)
        for k in range(3):
            if edge == 'left':
                rect(px, 6, 6 + k * 5, 8, 8 + k * 5, BLACK)
            elif edge == 'right':
                rect(px, 16, 6 + k * 5, 18, 8 + k * 5, BLACK)
            else:
                rect(px, 7 + k * 4, 4, 9 + k * 4, 6, BLACK)
        for y in (10, 13, 16) if edge != 'top' else (9, 12, 15, 18):
            x0, x1 = (10, 18) if edge == 'left' else (6, 14) if edge == 'right' else (7, 17)
            rect(px, x0, y, x1, y + 1, GREY)
        write_bmp(f'{OUT}/binding_{pid}.bmp', 24, 24, px)


def write_page_pictures():
    for m in (0, 1):
        for mono in (0, 1):
            for land in (0, 1):
                for turned in (0, 1):
                    pid = 2630 + 8 * m + turned + 2 * land + 4 * mono
                    write_bmp(f'{OUT}/orientation_{pid}.bmp', 32, 40, orientation(m, turned, land, mono))
    for mono in (0, 1):
        for collated in (0, 1):
            for forward in (0, 1):
                pid = 2646 + 2 * collated + forward + 4 * mono
                write_bmp(f'{OUT}/copies_{pid}.bmp', 28, 28, copies(collated, forward, mono))


if __name__ == '__main__':
    write_page_pictures()
    write_nup()
    write_poster()
    write_binding()
