#!/usr/bin/python3
"""Writes one picture, a BMP file as tivoka writes it, again in the other forms BMP files
take, each holding the very same pixels: for a palette picture RLE8 or RLE4 (with runs,
pixels as they are, moves over pixels of index 0 and line ends that leave them out), rows
stored top down, an OS/2 core header, a V5 header, a palette cut to the colours used; for a
24-bit picture rows top down, 32 bits a pixel with and without bit fields (V5, A8R8G8B8)
and 24 bits with a palette it does not use.

    bmp_forms.py IN.BMP FOLDER    writes FOLDER/<form>/<IN's name>, one folder a form
"""
import os
import struct
import sys


def read_bmp(path):
    data = open(path, "rb").read()
    offset, header = struct.unpack_from("<II", data, 10)
    width, height, _, depth, _, _, _, _, used = struct.unpack_from("<iiHHIIiiI", data, 18)
    palette = data[14 + header:offset]
    stride = (width * depth + 31) // 32 * 4
    rows = [data[offset + stride * (height - 1 - y):offset + stride * (height - y)] for y in range(height)]
    if depth <= 8:
        def index(row, x):
            bit = x * depth
            return (row[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
        pixels = [[index(row, x) for x in range(width)] for row in rows]
    else:
        pixels = [[row[3 * x:3 * x + 3] for x in range(width)] for row in rows]
    return width, height, depth, palette, pixels


def bmp(header, width, height, depth, compression, palette, data, masks=b"", used=None):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, depth)
    else:
        count = len(palette) // 4 if used is None else used
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, depth, compression, len(data), 2835, 2835, count, 0)
        info = (info + masks).ljust(header, b"\0")
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def packed_rows(pixels, depth, top_down):
    out = b""
    for row in (pixels if top_down else reversed(pixels)):
        if depth == 24:
            line = b"".join(row)
        else:
            bits = "".join(format(i, "0%db" % depth) for i in row)
            bits += "0" * (-len(bits) % 8)
            line = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
        out += line + b"\0" * (-len(line) % 4)
    return out


def run_length(row, x, end, four):
    """How many pixels from x repeat one value (RLE8), or two values in turn (RLE4)."""
    back = 2 if four else 1
    r = 1
    while x + r < end and r < 255 and (r < back or row[x + r] == row[x + r - back]):
        r += 1
    return r


def rle(pixels, four):
    """RLE8 or RLE4 of the rows, bottom first: a move over each span of four or more
    pixels of index 0 inside a row, a line end in place of the zeros that end it, runs of
    one pixel (RLE4: of two in turn), and the rest as pixels as they are."""
    out = bytearray()
    for row in reversed(pixels):
        end = len(row)
        while end > 0 and row[end - 1] == 0:
            end -= 1
        x = 0
        while x < end:
            zeros = 0
            while x + zeros < end and row[x + zeros] == 0 and zeros < 255:
                zeros += 1
            if zeros >= 4:
                out += bytes([0, 2, zeros, 0])
                x += zeros
                continue
            r = run_length(row, x, end, four)
            if r >= 4 or end - x < 3:
                value = (row[x] << 4 | (row[x + 1] if r > 1 else 0)) if four else row[x]
                out += bytes([r, value])
                x += r
                continue
            literal = 3
            while x + literal < end and literal < 255 and run_length(row, x + literal, end, four) < 4:
                literal += 1
            chunk = list(row[x:x + literal])
            if four:
                chunk += [0] * (len(chunk) % 2)
                data = bytes(chunk[k] << 4 | chunk[k + 1] for k in range(0, len(chunk), 2))
            else:
                data = bytes(chunk)
            out += bytes([0, literal]) + data + b"\0" * (len(data) % 2)
            x += literal
        out += bytes([0, 0])
    out += bytes([0, 1])
    return bytes(out)


def main(source, folder):
    width, height, depth, palette, pixels = read_bmp(source)
    name = os.path.basename(source)
    forms = {}
    if depth <= 8:
        used = max(max(row) for row in pixels) + 1
        forms["rle"] = bmp(40, width, height, depth, 1 if depth == 8 else 2, palette, rle(pixels, depth == 4))
        forms["top-down"] = bmp(40, width, -height, depth, 0, palette, packed_rows(pixels, depth, True))
        forms["core-header"] = bmp(12, width, height, depth, 0, b"".join(palette[i:i + 3] for i in range(0, len(palette), 4)),
                                   packed_rows(pixels, depth, False))
        forms["v5-header"] = bmp(124, width, height, depth, 0, palette, packed_rows(pixels, depth, False))
        forms["palette-cut"] = bmp(40, width, height, depth, 0, palette[:4 * used], packed_rows(pixels, depth, False))
    else:
        forms["top-down"] = bmp(40, width, -height, 24, 0, b"", packed_rows(pixels, 24, True))
        unused = bytes(range(64))
        forms["unused-palette"] = bmp(40, width, height, 24, 0, unused, packed_rows(pixels, 24, False), used=16)
        wide = [[c + b"\xff" for c in row] for row in pixels]
        rows32 = b"".join(b"".join(row) for row in reversed(wide))
        forms["32-bit"] = bmp(40, width, height, 32, 0, b"", rows32)
        forms["a8r8g8b8-v5"] = bmp(124, width, height, 32, 3, b"", rows32, struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    for form, content in forms.items():
        os.makedirs(os.path.join(folder, form), exist_ok=True)
        with open(os.path.join(folder, form, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
