#!/usr/bin/python3
"""Writes the picture target's seeds: small pictures in the forms editors save, made with
Pillow, and a 4-bit BMP as tivoka writes them, which Pillow does not make.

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


if __name__ == "__main__":
    main(sys.argv[1])
