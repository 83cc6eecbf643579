#!/usr/bin/python3
"""Writes the picture target's seeds: small pictures in the forms editors save, made with
Pillow, and BMP files in the forms Pillow does not make: a 4-bit one as tivoka writes
them, RLE8 and RLE4 ones with their moves and line ends, bit fields of 16 and 32 bits
with V5 headers, a top-down one, a core header, and a 24-bit one with a palette.

    picture_seeds.py FOLDER
"""
import os
import struct
import sys

from PIL import Image


def palette_picture(width, height, colours):
    image = Image.new("P", (width, height))
    image.putpalette([(i * 37 + c * 91) % 256 for i in range(colours) for c in range(3)])
    image.putdata([(x * 3 + y * 5) % colours for y in range(height) for x in range(width)])
    return image


def four_bit_bmp(width, height):
    stride = (width * 4 + 31) // 32 * 4
    rows = b""
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            row[x // 2] |= ((x + y) % 16) << (0 if x % 2 else 4)
        rows += bytes(row)
    palette = b"".join(bytes((i * 16, 255 - i * 16, i * 8, 0)) for i in range(16))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    return header + info + palette + rows


def bmp(header, width, height, depth, compression, palette, pixels, masks=b"", used=None):
    """A BMP of a header of `header` bytes: 12 (core) or 40 and more."""
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, depth)
    else:
        count = len(palette) // 4 if used is None else used
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, depth, compression, len(pixels), 2835, 2835,
                           count, 0)
        info = (info + masks).ljust(header, b"\0") if header > 40 else info + masks
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def editors_bmps():
    grey = b"".join(bytes((i * 17, i * 17, i * 17, 0)) for i in range(16))
    # RLE8: a run, a run of literals, a move, an end of line and the end.
    rle8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 2, 5, 0, 0, 0, 1])
    rle4 = bytes([4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 4, 0x67, 0, 1])
    pixels16 = b"".join(struct.pack("<H", (x * 4099 + y * 977) & 0xFFFF) for y in range(3) for x in range(4))
    pixels32 = b"".join(struct.pack("<I", (x * 0x01030507 + y * 0x7F000000) & 0xFFFFFFFF) for y in range(3) for x in range(3))
    rows24 = b"".join(bytes((x * 40, y * 80, 200 - x * 30)) * 1 for y in range(2) for x in range(3)) + b""
    rows24 = rows24[:9] + b"\0\0\0" + rows24[9:] + b"\0\0\0"
    return {
        "rle8.bmp": bmp(40, 6, 3, 8, 1, grey, rle8),
        "rle4.bmp": bmp(40, 7, 2, 4, 2, grey, rle4),
        "r5g6b5-v5.bmp": bmp(124, 4, 3, 16, 3, b"", pixels16, struct.pack("<IIII", 0xF800, 0x07E0, 0x001F, 0)),
        "x1r5g5b5.bmp": bmp(40, 4, 3, 16, 0, b"", pixels16),
        "a8r8g8b8-v5.bmp": bmp(124, 3, 3, 32, 3, b"", pixels32, struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "bitfields-info.bmp": bmp(40, 3, 3, 32, 3, b"", pixels32, struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)),
        "top-down.bmp": bmp(40, 3, -2, 8, 0, grey[:8], bytes([0, 1, 0, 0, 1, 0, 1, 0])),
        "core-header.bmp": bmp(12, 3, 2, 1, 0, bytes((0, 0, 0, 255, 255, 255)), bytes([0xA0, 0, 0, 0, 0x40, 0, 0, 0])),
        "24-bit-with-a-palette.bmp": bmp(40, 3, 2, 24, 0, grey[:16], rows24, used=4),
    }


def main(folder):
    os.makedirs(folder, exist_ok=True)
    odd = palette_picture(7, 5, 16)
    odd.save(os.path.join(folder, "palette-8.bmp"))
    odd.convert("1").save(os.path.join(folder, "one-bit.bmp"))
    for bits in (1, 2, 4, 8):
        palette_picture(9, 4, 2 ** bits).save(os.path.join(folder, "palette-%d.png" % bits), bits=bits)
    odd.save(os.path.join(folder, "interlaced.png"), interlace=1)
    odd.convert("RGB").save(os.path.join(folder, "rgb.bmp"))
    odd.convert("RGB").save(os.path.join(folder, "rgb.png"))
    odd.convert("RGBA").save(os.path.join(folder, "rgba.png"))
    odd.convert("L").save(os.path.join(folder, "grey.png"))
    odd.convert("L").convert("I").save(os.path.join(folder, "grey-16.png"))
    with open(os.path.join(folder, "four-bit.bmp"), "wb") as out:
        out.write(four_bit_bmp(5, 3))
    for name, content in editors_bmps().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main(sys.argv[1])
