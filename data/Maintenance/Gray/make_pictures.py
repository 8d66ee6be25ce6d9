#!/usr/bin/env python3
"""Writes the gray adjustment's two pictures: the sample base that every
balance and density patch is made of, and the check chart. Each file is an
18-byte prefix (mark, version, width, height; not read by the programs)
followed by a PNG image.

The sizes rest on the printer's 300 dpi: the sample base is 1 x 2/3 inch,
so the balance chart (6 x 3 patches) is 6 inches wide and fits an 8-inch
roll; the check chart is 8 x 4 inches. The patches are sRGB values:
neutral steps at even lightness, a light and a dark skin tone as photo
labs judge gray balance on faces, and the six primaries at 80 percent.
"""
import struct
import sys
import zlib


def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def picture(width, height, fill):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(fill(x, y))
        rows.append(row)
    prefix = b"ZELGRAYPIC" + struct.pack("<HHH", 1, width, height) + b"\0\0"
    assert len(prefix) == 18
    return prefix + png(width, height, rows)


NEUTRAL = [(v, v, v) for v in (16, 48, 80, 112, 144, 176, 208, 240)]
SKIN_LIGHT = (232, 190, 160)
SKIN_DARK = (150, 100, 72)
PRIMARIES = [(204, 0, 0), (0, 204, 0), (0, 0, 204), (0, 204, 204), (204, 0, 204), (204, 204, 0)]


def sample_base(x, y):
    # 300 x 200: neutral steps on top, skin tones and mid gray below.
    if y < 100:
        return NEUTRAL[x * 8 // 300]
    if x < 100:
        return SKIN_LIGHT
    if x < 200:
        return (128, 128, 128)
    return SKIN_DARK


def check_chart(x, y):
    # 2400 x 1200: an 11-step wedge, a ramp, skin tones and primaries; the
    # lowest 120 rows stay white for the setting's text.
    if y >= 1080 or x < 40 or x >= 2360 or y < 40:
        return (255, 255, 255)
    if y < 360:
        v = min(255, (x - 40) * 11 // 2320 * 255 // 10)
        return (v, v, v)
    if y < 520:
        v = (x - 40) * 255 // 2319
        return (v, v, v)
    if y < 800:
        return SKIN_LIGHT if x < 1200 else SKIN_DARK
    return PRIMARIES[(x - 40) * 6 // 2320]


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(folder + "/GraySampleBase.pic", "wb") as f:
        f.write(picture(300, 200, sample_base))
    with open(folder + "/GrayCheckChart.pic", "wb") as f:
        f.write(picture(2400, 1200, check_chart))
