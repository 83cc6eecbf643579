#!/usr/bin/env python3
"""Reads every PNG file of a directory strictly, with nothing but Python's standard
library, and compares its samples and palette with the BMP file of the same name in
another directory.

    png_check.py PNG_DIR BMP_DIR

Strict: the signature; every chunk's CRC; IHDR first, then PLTE for palette pictures
only, then IDAT, then IEND and nothing after; no other chunk; colour type 3 of depth
8 with 256 palette entries or of depth 4 with 16, or colour type 2 of depth 8; one
complete zlib stream; filter types 0 to 4. Prints every difference and ends with
status 1 when there is one.
"""
import os
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Bad(Exception):
    pass


def chunks(data):
    if data[:8] != SIGNATURE:
        raise Bad("no PNG signature")
    at = 8
    while at < len(data):
        if at + 12 > len(data):
            raise Bad("a chunk cut short at %d" % at)
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise Bad("chunk %r at %d: wrong length or CRC" % (kind, at))
        yield kind, body
        at += 12 + length


def unfilter(raw, width, height, row_bytes, pixel_bytes):
    rows, above, at = [], bytearray(row_bytes), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + row_bytes])
        at += 1 + row_bytes
        if kind > 4:
            raise Bad("filter type %d" % kind)
        for i in range(row_bytes):
            a = line[i - pixel_bytes] if i >= pixel_bytes else 0
            b = above[i]
            c = above[i - pixel_bytes] if i >= pixel_bytes else 0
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
        rows.append(bytes(line))
        above = line
    if at != len(raw):
        raise Bad("%d bytes after the rows" % (len(raw) - at))
    return rows


def read_png(path):
    data = open(path, "rb").read()
    found = list(chunks(data))
    kinds = [k for k, _ in found]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or found[-1][1]:
        raise Bad("chunks %r" % kinds)
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", found[0][1])
    if (depth, colour) not in ((8, 3), (4, 3), (8, 2)) or (compression, filtering, interlace) != (0, 0, 0):
        raise Bad("IHDR %r" % (found[0][1],))
    if width == 0 or height == 0:
        raise Bad("an empty picture")
    middle = kinds[1:-1]
    expected = ([b"PLTE"] if colour == 3 else []) + [b"IDAT"] * (len(middle) - (colour == 3))
    if middle != expected or b"IDAT" not in middle:
        raise Bad("chunks %r" % kinds)
    palette = []
    if colour == 3:
        body = found[1][1]
        if len(body) != 3 * (256 if depth == 8 else 16):
            raise Bad("PLTE of %d bytes" % len(body))
        palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
    stream = zlib.decompressobj()
    raw = stream.decompress(b"".join(body for kind, body in found if kind == b"IDAT"))
    if not stream.eof or stream.unused_data:
        raise Bad("the zlib stream is cut short or followed by more")
    pixel_bytes = 3 if colour == 2 else 1
    row_bytes = 3 * width if colour == 2 else (width * depth + 7) // 8
    rows = unfilter(raw, width, height, row_bytes, pixel_bytes)
    return width, height, depth if colour == 3 else 24, palette, rows


def read_bmp(path):
    data = open(path, "rb").read()
    offset, = struct.unpack("<I", data[10:14])
    width, height, _, bits = struct.unpack("<iiHH", data[18:30])
    colours, = struct.unpack("<I", data[46:50])
    palette = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i]) for i in range(colours)]
    row_bytes = (width * bits + 7) // 8
    stored = (row_bytes + 3) // 4 * 4
    rows = [data[offset + y * stored:offset + y * stored + row_bytes] for y in range(height)][::-1]
    return width, height, bits, palette, rows


def compare(png_path, bmp_path):
    w, h, bits, palette, rows = read_png(png_path)
    bw, bh, bbits, bpalette, brows = read_bmp(bmp_path)
    if (w, h, bits) != (bw, bh, bbits):
        raise Bad("%dx%d %d bits; the BMP %dx%d %d bits" % (w, h, bits, bw, bh, bbits))
    if palette != bpalette:
        raise Bad("the palettes differ")
    for y in range(h):
        png_row, bmp_row = rows[y], brows[y]
        if bits == 24:
            bmp_row = b"".join(bytes((bmp_row[i + 2], bmp_row[i + 1], bmp_row[i])) for i in range(0, len(bmp_row), 3))
        if png_row != bmp_row:
            x = next(i for i in range(len(png_row)) if png_row[i] != bmp_row[i])
            raise Bad("row %d differs from byte %d" % (y, x))


def main():
    png_dir, bmp_dir = sys.argv[1], sys.argv[2]
    problems = checked = 0
    for name in sorted(os.listdir(png_dir)):
        if not name.endswith(".PNG"):
            continue
        try:
            compare(os.path.join(png_dir, name), os.path.join(bmp_dir, name[:-4] + ".BMP"))
            checked += 1
        except (Bad, OSError, struct.error, zlib.error, IndexError) as problem:
            print("%s: %s" % (name, problem))
            problems += 1
    print("%d PNG files match their BMP files" % checked)
    return 1 if problems or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
