#!/usr/bin/env python3
"""Draws the plug-in's 32x32 icons and writes them to res/ as uncompressed RGBA TIFF files.

Usage: tools/make_icons.py [res-folder]   (default: the res/ folder beside tools/)
"""
import math
import os
import struct
import sys
import tempfile

SIZE = 32
SUB = 4  # samples per pixel side, for smooth edges

DARK = (40, 44, 52)
LIGHT = (236, 236, 228)
ORANGE = (240, 140, 40)
BLUE = (60, 130, 220)
GREEN = (70, 170, 90)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_polygon(px, py, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def on_outline(px, py, pts, width):
    n = len(pts)
    return any(seg_dist(px, py, *pts[i], *pts[(i + 1) % n]) <= width / 2 for i in range(n))


# Each pictogram maps a sample point (x right, y down, in pixels) to a colour or None.
def uvw_object(x, y):
    lo, hi = 4.0, 28.0
    if not (lo <= x < hi and lo <= y < hi):
        return None
    if x < lo + 2 or x >= hi - 2 or y < lo + 2 or y >= hi - 2:
        return DARK
    cell = (hi - lo) / 4
    return ORANGE if (int((x - lo) / cell) + int((y - lo) / cell)) % 2 == 0 else LIGHT


UV_DRAW_POINTS = [(5, 24), (9, 6), (22, 4), (28, 17), (17, 28)]


def uv_draw(x, y):
    for vx, vy in UV_DRAW_POINTS:
        if math.hypot(x - vx, y - vy) <= 2.6:
            return ORANGE
    if on_outline(x, y, UV_DRAW_POINTS, 2.2):
        return DARK
    if inside_polygon(x, y, UV_DRAW_POINTS):
        return (236, 236, 228, 110)
    return None


def uv_map(x, y):
    # The square being projected onto.
    if 18 <= x < 30 and 10 <= y < 22:
        if x < 20 or x >= 28 or y < 12 or y >= 20:
            return DARK
        return ORANGE if (x < 24) == (y < 16) else LIGHT
    # The projector's arrow, pointing right at the square.
    if 2 <= x < 10 and 14 <= y < 18:
        return BLUE
    if inside_polygon(x, y, [(9, 9), (16, 16), (9, 23)]):
        return BLUE
    return None


TAG_POINTS = [(3, 16), (11, 7), (29, 7), (29, 25), (11, 25)]


def uvw_tag(x, y):
    if math.hypot(x - 11.5, y - 16) <= 2.8:
        return None  # the tag's hole
    if on_outline(x, y, TAG_POINTS, 2.0) and inside_polygon(x, y, TAG_POINTS):
        return DARK
    if inside_polygon(x, y, TAG_POINTS):
        return GREEN if x < 20 else LIGHT
    return None


def render(fn):
    """Returns SIZE*SIZE*4 bytes of straight-alpha RGBA, top row first."""
    out = bytearray()
    n = SUB * SUB
    for py in range(SIZE):
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    c = fn(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c is None:
                        continue
                    ca = (c[3] if len(c) > 3 else 255) / 255.0
                    r += c[0] * ca
                    g += c[1] * ca
                    b += c[2] * ca
                    a += ca
            if a > 0:
                out += bytes((round(r / a), round(g / a), round(b / a), round(a / n * 255)))
            else:
                out += bytes(4)
    return bytes(out)


def tiff_bytes(pixels):
    """A baseline little-endian TIFF: one strip, 8-bit RGBA, unassociated alpha."""
    SHORT, LONG, RATIONAL = 3, 4, 5
    entries_count = 14
    ifd_offset = 8
    ifd_size = 2 + entries_count * 12 + 4
    bits_offset = ifd_offset + ifd_size
    xres_offset = bits_offset + 8
    yres_offset = xres_offset + 8
    data_offset = yres_offset + 8
    entries = [
        (256, SHORT, 1, SIZE),              # ImageWidth
        (257, SHORT, 1, SIZE),              # ImageLength
        (258, SHORT, 4, bits_offset),       # BitsPerSample 8,8,8,8
        (259, SHORT, 1, 1),                 # Compression: none
        (262, SHORT, 1, 2),                 # Photometric: RGB
        (273, LONG, 1, data_offset),        # StripOffsets
        (277, SHORT, 1, 4),                 # SamplesPerPixel
        (278, SHORT, 1, SIZE),              # RowsPerStrip
        (279, LONG, 1, len(pixels)),        # StripByteCounts
        (282, RATIONAL, 1, xres_offset),    # XResolution
        (283, RATIONAL, 1, yres_offset),    # YResolution
        (284, SHORT, 1, 1),                 # PlanarConfiguration: contiguous
        (296, SHORT, 1, 2),                 # ResolutionUnit: inch
        (338, SHORT, 1, 2),                 # ExtraSamples: unassociated alpha
    ]
    assert len(entries) == entries_count
    out = bytearray(b"II*\x00" + struct.pack("<I", ifd_offset))
    out += struct.pack("<H", entries_count)
    for tag, typ, count, value in entries:
        if typ == SHORT and count == 1:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", 0)  # no further image
    out += struct.pack("<4H", 8, 8, 8, 8)
    out += struct.pack("<II", 72, 1) + struct.pack("<II", 72, 1)
    assert len(out) == data_offset
    return bytes(out) + pixels


def write_atomically(path, data):
    folder = os.path.dirname(path) or "."
    fd, tmp = tempfile.mkstemp(prefix=".icon-", suffix=".tif", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


ICONS = {
    "UVWObj.tif": uvw_object,
    "UVDraw.tif": uv_draw,
    "UVMap.tif": uv_map,
    "UVWObjTag.tif": uvw_tag,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "res"))
    if not os.path.isdir(res):
        sys.exit(f"{res}: folder not found")
    for name, fn in ICONS.items():
        path = os.path.join(res, name)
        write_atomically(path, tiff_bytes(render(fn)))
        print(path)


if __name__ == "__main__":
    main()
