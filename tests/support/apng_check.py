#!/usr/bin/python3
"""Checks every animation (CGKWZxxx_ANIM.PNG) of an output folder, by a reading of its
own of the APNG chunks and frame by frame through Pillow, against the folder's picture
and frame files.

    apng_check.py FOLDER DELAY_MS [ENTRIES]

Each animation must be a well-formed APNG: the signature, IHDR, then acTL before the
first IDAT, whose frame count is the number of fcTL chunks and whose plays are 0 (for
ever); every chunk's CRC right; fcTL and fdAT numbered 0, 1, 2, ... in order; the first
fcTL before IDAT, the whole picture at (0, 0); every frame's rectangle inside the
picture; each delay DELAY_MS milliseconds; IEND last. Decoded by Pillow, frame 0 must be
the entry's own picture file and frame k its k-th frame file (CGKWZxxx_FF, in order),
where the folder has them; with ENTRIES, the animations must be exactly those of the
entries named (hexadecimal, separated by commas). Prints what is wrong and ends with
status 1 if anything is.
"""
import os
import re
import struct
import sys
import zlib

from PIL import Image

ANIMATION = re.compile(r"^CGKWZ([0-9A-F]{3})_ANIM\.PNG$")
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data, problems, name):
    if data[:8] != SIGNATURE:
        problems.append("%s: no PNG signature" % name)
        return []
    out, at = [], 8
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc = struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]
        if zlib.crc32(kind + body) != crc:
            problems.append("%s: %s chunk's CRC is wrong" % (name, kind.decode("latin-1")))
        out.append((kind.decode("latin-1"), body))
        at += 12 + length
    if at != len(data):
        problems.append("%s: bytes after the last chunk" % name)
    return out


def check_chunks(name, data, delay, problems):
    found = chunks(data, problems, name)
    kinds = [k for k, _ in found]
    if not kinds or kinds[0] != "IHDR" or kinds[-1] != "IEND":
        problems.append("%s: IHDR not first or IEND not last" % name)
        return 0
    width, height = struct.unpack(">II", found[0][1][:8])
    if "acTL" not in kinds or "IDAT" not in kinds or kinds.index("acTL") > kinds.index("IDAT"):
        problems.append("%s: no acTL before IDAT" % name)
        return 0
    frames, plays = struct.unpack(">II", dict(found)["acTL"])
    controls = [body for kind, body in found if kind == "fcTL"]
    if frames != len(controls) or plays != 0:
        problems.append("%s: acTL says %d frames, %d plays; %d fcTL" % (name, frames, plays, len(controls)))
    if kinds.index("fcTL") > kinds.index("IDAT"):
        problems.append("%s: the first fcTL comes after IDAT" % name)
    sequence = [struct.unpack(">I", body[:4])[0] for kind, body in found if kind in ("fcTL", "fdAT")]
    if sequence != list(range(len(sequence))):
        problems.append("%s: sequence numbers %r" % (name, sequence[:8]))
    for i, body in enumerate(controls):
        _, w, h, x, y, num, den, dispose, blend = struct.unpack(">IIIIIHHBB", body)
        if i == 0 and (x, y, w, h) != (0, 0, width, height):
            problems.append("%s: the first frame is not the whole picture" % name)
        if w == 0 or h == 0 or x + w > width or y + h > height:
            problems.append("%s: frame %d's rectangle %dx%d at (%d, %d) leaves the picture" % (name, i, w, h, x, y))
        if num * 1000 != delay * (den or 100) or dispose > 2 or blend > 1:
            problems.append("%s: frame %d: delay %d/%d, dispose %d, blend %d" % (name, i, num, den, dispose, blend))
    return frames


def main():
    folder, delay = sys.argv[1], int(sys.argv[2])
    wanted = set(sys.argv[3].split(",")) if len(sys.argv) > 3 and sys.argv[3] else None
    problems, checked = [], 0
    names = sorted(os.listdir(folder))
    animations = [n for n in names if ANIMATION.match(n)]
    if wanted is not None and {ANIMATION.match(n).group(1) for n in animations} != wanted:
        problems.append("animations of %r, expected %r" % (sorted(ANIMATION.match(n).group(1) for n in animations),
                                                           sorted(wanted)))
    for name in animations:
        code = ANIMATION.match(name).group(1)
        data = open(os.path.join(folder, name), "rb").read()
        frames = check_chunks(name, data, delay, problems)
        own = [n for n in names if re.match(r"^CGKWZ%s\.(BMP|PNG)$" % code, n)]
        frame_files = [n for n in names if re.match(r"^CGKWZ%s_[0-9A-F]{2}\.(BMP|PNG)$" % code, n)]
        expected = own + frame_files
        with Image.open(os.path.join(folder, name)) as animation:
            if getattr(animation, "n_frames", 1) != frames:
                problems.append("%s: Pillow reads %d frames" % (name, animation.n_frames))
            if animation.info.get("loop") != 0:
                problems.append("%s: Pillow reads loop %r" % (name, animation.info.get("loop")))
            for i in range(min(frames, len(expected)) if frame_files else min(frames, 1)):
                animation.seek(i)
                if animation.info.get("duration") != delay:
                    problems.append("%s: frame %d lasts %r ms" % (name, i, animation.info.get("duration")))
                shown = animation.convert("RGB")
                with Image.open(os.path.join(folder, expected[i])) as picture:
                    if shown.tobytes() != picture.convert("RGB").tobytes():
                        problems.append("%s: frame %d is not %s" % (name, i, expected[i]))
            if frame_files and frames != len(expected):
                problems.append("%s: %d frames for %d files" % (name, frames, len(expected)))
        checked += 1
    for problem in problems:
        print(problem)
    print("%d animations checked" % checked)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
