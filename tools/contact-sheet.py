#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the contact sheet of the sample sprites (docs/samples.png).

usage: tools/contact-sheet.py BINDIR OUT.png

BINDIR is a build's bin folder: korvane-cli and the generated data folders.
Every picture is a frame written by `korvane-cli export --format png`, drawn
twice its size over the viewer's grey checker; one row per sample and set of
display options, in two columns. Only the Python standard
library is used.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SCALE = 2
GAP = 6

# (file, export options, frames)
ROWS = [
    ("ts-tank.shp", [], [0, 4, 8, 12]),
    ("ts-tank.shp", ["--shadows", "--transparent-shadows", "--side-colour", "2060FF"], [0, 4, 8, 12]),
    ("td-tank.shp", ["--transparent-shadows"], [0, 4, 8, 40, 44]),
    ("td-tank.shp", ["--transparent-shadows", "--side-colour", "20C040"], [0, 4, 8, 40, 44]),
    ("ra1-radar.shp", ["--game", "ra1", "--transparent-shadows"], [0, 2, 8, 10]),
    ("ra1-radar.shp", ["--game", "ra1", "--transparent-shadows", "--side-colour", "3050FF"], [0, 2, 8, 10]),
    ("ra2-depot.shp", ["--shadows", "--transparent-shadows"], [0, 1, 2]),
    ("ra2-silo.shp", ["--shadows", "--transparent-shadows"], [0, 1, 2, 3]),
    ("ra2-cameo.shp", [], [0]),
    ("td-cameo.shp", [], [0]),
    ("ra2-cameo.shp", ["--side-colour", "FFD020", "--luminosity", "30"], [0]),
    ("td-pine.win", ["--transparent-shadows"], [0, 1]),
    ("td-pine.win", ["--transparent-shadows", "--palette", "palette/TD/temperat.pal"], [0, 1]),
    ("ts-lamp.tem", ["--shadows", "--transparent-shadows"], [0]),
    ("ts-lamp.tem", ["--shadows", "--transparent-shadows", "--luminosity", "-50"], [0]),
    ("ts-explosion.shp", [], [1, 4, 7, 10, 13, 16]),
    ("ra2-beacon.shp", [], [0, 2, 4, 6]),
]


def read_png(path):
    """Decodes an 8-bit RGBA or RGB, non-interlaced PNG into rows of RGBA tuples."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            if depth != 8 or colour not in (2, 6) or chunk[12] != 0:
                raise ValueError(path + ": not an 8-bit RGB(A) non-interlaced PNG")
        elif kind == b"IDAT":
            idat += chunk
    raw = zlib.decompress(idat)
    bpp = 4 if colour == 6 else 3
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + bpp]) + ((255,) if bpp == 3 else ()) for x in range(width)])
        prev = line
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def checker(x, y):
    """The viewer's checker behind sprites: 8 x 8 squares of grey 200 and 250, at screen scale."""
    return 200 if ((x // 8) + (y // 8)) % 2 == 0 else 250


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bindir, out = sys.argv[1], sys.argv[2]
    cli = os.path.join(bindir, "korvane-cli")
    pictures = []
    with tempfile.TemporaryDirectory() as tmp:
        for n, (name, options, frames) in enumerate(ROWS):
            folder = os.path.join(tmp, str(n))
            options = [os.path.join(bindir, o) if o.startswith("palette/") else o for o in options]
            subprocess.run([cli, "export", "--format", "png", os.path.join(bindir, "SHPs", name), "--out", folder]
                           + options, check=True)
            pictures.append([read_png(os.path.join(folder, "frame_%05d.png" % f)) for f in frames])

    # Two columns: the first rows on the left, the rest on the right.
    split = 8
    columns = [pictures[:split], pictures[split:]]

    def row_height(row):
        return max(len(p) for p in row) * SCALE + GAP

    def row_width(row):
        return sum(len(p[0]) * SCALE + GAP for p in row)

    widths = [max(row_width(row) for row in column) for column in columns]
    width = GAP + sum(widths) + GAP
    height = GAP + max(sum(row_height(row) for row in column) for column in columns)
    sheet = [[(255, 255, 255)] * width for _ in range(height)]
    column_left = GAP
    for column, column_width in zip(columns, widths):
        top = GAP
        for row in column:
            left = column_left
            for picture in row:
                for y in range(len(picture) * SCALE):
                    for x in range(len(picture[0]) * SCALE):
                        r, g, b, a = picture[y // SCALE][x // SCALE]
                        grey = checker(x, y)
                        sheet[top + y][left + x] = tuple((v * a + grey * (255 - a)) // 255 for v in (r, g, b))
                left += len(picture[0]) * SCALE + GAP
            top += row_height(row)
        column_left += column_width + GAP
    write_png(out, sheet)


if __name__ == "__main__":
    main()
