#!/usr/bin/python3
"""Checks raw CD-ROM sectors as ECMA-130 defines them, by their syndromes rather than by
making their codes again: the EDC as a bitwise CRC-32 of the polynomial
(x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), each P vector (24 bytes and 2 parity) and
Q vector (43 and 2) a code word of the Reed-Solomon code whose check matrix has rows
(1, ..., 1) and (a^(n-1), ..., a, 1) over GF(2^8) of x^8 + x^4 + x^3 + x^2 + 1.

raw_sector_check.py FILE FRAME FIRST COUNT [BASE]
    checks COUNT sectors of FRAME bytes (2352, or 2448 with a subchannel after each)
    from sector FIRST of FILE; with BASE, each header must give the address BASE + k
    (sector numbers, 150 frames after 00:00:00). MODE1 and MODE2 form 1 sectors are
    checked; an audio file is no place to call this. Prints the first bad sector and
    exits 1.
"""
import sys

SYNC = bytes([0] + [0xFF] * 10 + [0])

EXP = [0] * 512
LOG = [0] * 256
value = 1
for i in range(255):
    EXP[i] = value
    LOG[value] = i
    value <<= 1
    if value & 0x100:
        value ^= 0x11D
for i in range(255, 512):
    EXP[i] = EXP[i - 255]


def times_alpha_power(byte, power):
    return 0 if byte == 0 else EXP[LOG[byte] + power % 255]


def edc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0xD8018001 if crc & 1 else 0)
    return crc


def is_code_word(vector):
    n = len(vector)
    s0 = s1 = 0
    for k, byte in enumerate(vector):
        s0 ^= byte
        s1 ^= times_alpha_power(byte, n - 1 - k)
    return s0 == 0 and s1 == 0


def ecc_good(sector):
    body = sector[12:2352]  # header on, with the P parity at 2064 and Q at 2236
    for column in range(86):
        if not is_code_word([body[column + 86 * k] for k in range(26)]):
            return "P vector %d" % column
    for diagonal in range(52):
        start = (diagonal >> 1) * 86 + (diagonal & 1)
        vector = [body[(start + 88 * k) % 2236] for k in range(43)]
        vector += [body[2236 + diagonal], body[2236 + 52 + diagonal]]
        if not is_code_word(vector):
            return "Q vector %d" % diagonal
    return None


def bcd(byte):
    return (byte >> 4) * 10 + (byte & 15)


def check(sector, expected):
    if sector[:12] != SYNC:
        return "no sync pattern"
    address = (bcd(sector[12]) * 60 + bcd(sector[13])) * 75 + bcd(sector[14]) - 150
    if expected is not None and address != expected:
        return "header gives sector %d" % address
    mode = sector[15]
    if mode == 1:
        if sector[2068:2076] != bytes(8):
            return "MODE1 bytes 2068-2075 are not zero"
        if int.from_bytes(sector[2064:2068], "little") != edc(sector[:2064]):
            return "EDC"
        why = ecc_good(sector)
    elif mode == 2:
        if sector[16:20] != sector[20:24]:
            return "the subheader's two copies differ"
        if sector[18] & 0x20:
            return "a form 2 sector"
        if int.from_bytes(sector[2072:2076], "little") != edc(sector[16:2072]):
            return "EDC"
        why = ecc_good(sector[:12] + bytes(4) + sector[16:])
    else:
        return "mode %d" % mode
    return None if why is None else "ECC " + why


def main(argv):
    path, frame, first, count = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    base = int(argv[5]) if len(argv) > 5 else None
    with open(path, "rb") as image:
        for k in range(count):
            image.seek((first + k) * frame)
            sector = image.read(2352)
            if len(sector) < 2352:
                print("sector %d: the file ends" % (first + k))
                return 1
            why = check(sector, None if base is None else base + k)
            if why:
                print("sector %d: %s" % (first + k, why))
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
