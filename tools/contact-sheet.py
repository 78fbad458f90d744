#!/usr/bin/env python3
"""Lays frames of a player run side by side, each shrunk, with its present number under it.

    tools/contact-sheet.py <frames folder> <output.png> [--scale N] [--columns N] [present ...]

Without presents it takes every frame-NNNNN.png of the folder. Only Python's standard
library: the frames are the launcher's 8-bit RGB PNG files, the sheet is written the same way.
"""
import argparse
import os
import re
import struct
import sys
import zlib

# Digits 0-9 in a 3 x 5 pixel font, a row of three bits a line, top first.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]


def read_png(path):
    """Width, height and rows of RGB bytes of an 8-bit RGB or RGBA PNG file without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG file")
    at, idat, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": only 8-bit RGB or RGBA without interlacing is read")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(b"".join(idat))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride if kind else 0):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return width, height, rows


def shrink(width, height, rows, scale):
    """Each scale x scale block of pixels averaged into one."""
    out_w, out_h = width // scale, height // scale
    out = []
    for oy in range(out_h):
        sums = [0] * (out_w * 3)
        for y in range(oy * scale, oy * scale + scale):
            row = rows[y]
            for ox in range(out_w):
                base = ox * scale * 3
                for x in range(scale):
                    p = base + x * 3
                    sums[ox * 3] += row[p]
                    sums[ox * 3 + 1] += row[p + 1]
                    sums[ox * 3 + 2] += row[p + 2]
        n = scale * scale
        out.append(bytearray(s // n for s in sums))
    return out_w, out_h, out


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw_number(canvas, x, y, number, size):
    for digit in str(number):
        bits = DIGITS[int(digit)]
        for row in range(5):
            for column in range(3):
                if bits[row * 3 + column] == "1":
                    for dy in range(size):
                        line = canvas[y + row * size + dy]
                        for dx in range(size):
                            p = (x + column * size + dx) * 3
                            line[p:p + 3] = b"\xff\xff\xff"
        x += 4 * size


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("output")
    parser.add_argument("--scale", type=int, default=5, help="shrink each frame by this factor (default 5)")
    parser.add_argument("--columns", type=int, default=5, help="frames a row (default 5)")
    parser.add_argument("presents", type=int, nargs="*")
    args = parser.parse_intermixed_args()
    presents = args.presents or sorted(int(m.group(1)) for m in
                                       (re.match(r"frame-(\d{5})\.png$", n) for n in os.listdir(args.folder)) if m)
    if not presents:
        sys.exit("no frame-NNNNN.png files in " + args.folder)
    thumbs = []
    for present in presents:
        path = os.path.join(args.folder, "frame-%05d.png" % present)
        thumbs.append((present, shrink(*read_png(path), args.scale)))
    w, h = thumbs[0][1][0], thumbs[0][1][1]
    gap, label = 4, 14
    columns = min(args.columns, len(thumbs))
    lines = (len(thumbs) + columns - 1) // columns
    width, height = gap + columns * (w + gap), gap + lines * (h + label + gap)
    canvas = [bytearray(b"\x20\x20\x20" * width) for _ in range(height)]
    for i, (present, (tw, th, rows)) in enumerate(thumbs):
        x, y = gap + (i % columns) * (w + gap), gap + (i // columns) * (h + label + gap)
        for dy in range(min(th, h)):
            canvas[y + dy][x * 3:(x + min(tw, w)) * 3] = rows[dy][:min(tw, w) * 3]
        draw_number(canvas, x, y + h + 2, present, 2)
    write_png(args.output, width, height, canvas)
    print("%d frames in %s (%d x %d)" % (len(thumbs), args.output, width, height))


if __name__ == "__main__":
    main()
