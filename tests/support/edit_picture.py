#!/usr/bin/python3
"""Edits a picture as an image editor would, with Pillow, for the round-trip tests.

    edit_picture.py IN OUT pixel X Y INDEX        a palette image's pixel to another index
    edit_picture.py IN OUT rgb-pixel X Y RRGGBB   the picture as RGB, one pixel recoloured
    edit_picture.py IN OUT palette INDEX RRGGBB   a palette image's entry recoloured
    edit_picture.py IN OUT crop W H               the top left W x H, in the same mode
    edit_picture.py IN OUT rgb                    the same picture saved as RGB
    edit_picture.py IN OUT pixel-byte K VALUE     byte K of the pixels set, the rest of the
                                                  file as it is (no editor rewrites it)

OUT's extension chooses BMP or PNG. After the operation, --bits N saves a PNG palette
image of N bits a pixel, --interlace an interlaced PNG.
"""
import struct
import sys

from PIL import Image


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def main(argv):
    source, target, operation, *arguments = argv[1:]
    options = {}
    if "--bits" in arguments:
        at = arguments.index("--bits")
        options["bits"] = int(arguments[at + 1])
        del arguments[at:at + 2]
    if "--interlace" in arguments:
        arguments.remove("--interlace")
        options["interlace"] = 1
    if operation == "pixel-byte":
        with open(source, "rb") as original:
            data = bytearray(original.read())
        data[struct.unpack_from("<I", data, 10)[0] + int(arguments[0])] = int(arguments[1])
        with open(target, "wb") as edited:
            edited.write(data)
        return
    image = Image.open(source)
    image.load()
    if operation == "pixel":
        x, y, index = map(int, arguments)
        assert image.mode == "P", image.mode
        image.putpixel((x, y), index)
    elif operation == "rgb-pixel":
        image = image.convert("RGB")
        image.putpixel((int(arguments[0]), int(arguments[1])), colour(arguments[2]))
    elif operation == "palette":
        assert image.mode == "P", image.mode
        palette = list(image.getpalette())
        index = int(arguments[0])
        palette[3 * index:3 * index + 3] = colour(arguments[1])
        image.putpalette(palette)
    elif operation == "crop":
        image = image.crop((0, 0, int(arguments[0]), int(arguments[1])))
    elif operation == "rgb":
        image = image.convert("RGB")
    else:
        raise SystemExit("unknown operation " + operation)
    if target.upper().endswith(".PNG"):
        image.save(target, format="PNG", **options)
    else:
        image.save(target, format="BMP")


if __name__ == "__main__":
    main(sys.argv)
