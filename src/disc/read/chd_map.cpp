/*
 * Decodes the bit stream of a compressed CHD map into one entry per hunk, in two passes over the
 * same stream. The first reads Huffman codes for the kinds and expands runs; the second reads each
 * hunk's fields, which follow all the kinds, and turns the shorthand codes into plain copies and
 * parent references. Each entry is also written out as 12 bytes, and the CRC of those decides
 * whether the result is accepted.
 */
#include "disc/read/chd_map.h"

#include "disc/read/chd_codecs.h"
#include "disc/read/chd_huffman.h"

namespace {

// The map's own codes beyond the hunks' kinds: runs of the last kind, and copies named
// by the copy before them.
constexpr uint8_t RUN_SHORT = 7, RUN_LONG = 8, SELF_SAME = 9, SELF_NEXT = 10, PARENT_HERE = 11, PARENT_SAME = 12,
                  PARENT_NEXT = 13;
constexpr unsigned CODES = 16, LONGEST = 8;

// Writes the low `bytes` bytes of the value, highest first: 0x012345 in 3 bytes gives 01 23 45.
void put(uint8_t* at, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = uint8_t(value);
}

}  // namespace

bool decode_chd_map(const uint8_t* stream, uint64_t length, uint64_t hunks, uint64_t first_offset, uint16_t crc,
                    unsigned length_bits, unsigned self_bits, unsigned parent_bits, uint32_t hunk_bytes,
                    uint32_t unit_bytes, std::vector<chd_map_entry>& out, std::string& why) {
    // Checked before the stream is touched; a length has to fit the entry's 32 bits.
    if (length_bits > 32 || self_bits > 32 || parent_bits > 48) return (why = "its map's fields are wider than a CHD's"), false;
    chd_bit_stream in(stream, length);
    chd_huffman table(CODES, LONGEST);
    if (!table.read_run_lengths(in)) return (why = "its map's Huffman table is not one"), false;
    out.assign(size_t(hunks), chd_map_entry());
    // The kinds, with runs of the last one.
    uint8_t last = 0;
    // Hunks still owed to the current run. A run reaching past the last hunk is cut off by the
    // loop.
    uint64_t repeat = 0;
    for (uint64_t h = 0; h < hunks; ++h) {
        if (repeat > 0) {
            out[size_t(h)].kind = last;
            --repeat;
            continue;
        }
        uint16_t code = 0, a = 0, b = 0;
        if (!table.decode(in, code) || in.overrun()) return (why = "its map ends inside the hunks' kinds"), false;
        if (code == RUN_SHORT) {
            if (!table.decode(in, a)) return (why = "its map ends inside a run"), false;
            out[size_t(h)].kind = last;
            // The hunk at hand takes the kind as well, so a code of 0 here makes three hunks in
            // all.
            repeat = 2 + uint64_t(a);
        } else if (code == RUN_LONG) {
            if (!table.decode(in, a) || !table.decode(in, b)) return (why = "its map ends inside a run"), false;
            out[size_t(h)].kind = last;
            // Carries on where the short run ends: a = 1 and b = 2 give 18 + 16 + 2 = 36 more
            // hunks after this one.
            repeat = 2 + 16 + (uint64_t(a) << 4) + b;
        } else {
            // The raw code is remembered, shorthands included, so a run of SELF_NEXT moves one
            // hunk further with each repeat.
            out[size_t(h)].kind = last = uint8_t(code);
        }
    }
    // Each hunk's fields; a stored hunk's offset follows from the lengths before it.
    uint64_t offset = first_offset, last_self = 0, last_parent = 0;
    // How far PARENT_NEXT moves: hunks of 19,584 bytes with units of 2,448 give 8.
    const uint64_t units_a_hunk = unit_bytes ? hunk_bytes / unit_bytes : 0;
    std::vector<uint8_t> bytes(size_t(hunks) * 12);
    for (uint64_t h = 0; h < hunks; ++h) {
        chd_map_entry& e = out[size_t(h)];
        switch (e.kind) {
        case 0: case 1: case 2: case 3:
            e.offset = offset;
            e.length = uint32_t(in.read(length_bits));
            e.crc = uint16_t(in.read(16));
            offset += e.length;
            break;
        case CHD_STORED:
            e.offset = offset;
            e.length = hunk_bytes;
            e.crc = uint16_t(in.read(16));
            offset += hunk_bytes;
            break;
        // Remembered for the shorthands: after a copy of hunk 10, SELF_NEXT copies 11 and a
        // SELF_SAME after it 11 again.
        case CHD_SELF: e.offset = last_self = in.read(self_bits); break;
        case CHD_PARENT: e.offset = last_parent = in.read(parent_bits); break;
        case SELF_NEXT: ++last_self; /* fall through */
        case SELF_SAME:
            e.kind = CHD_SELF;
            e.offset = last_self;
            break;
        case PARENT_HERE:
            e.kind = CHD_PARENT;
            // The unit at this hunk's own position: hunk 5 at 8 units a hunk gives 40.
            e.offset = last_parent = unit_bytes ? h * hunk_bytes / unit_bytes : 0;
            break;
        case PARENT_NEXT: last_parent += units_a_hunk; /* fall through */
        case PARENT_SAME:
            e.kind = CHD_PARENT;
            e.offset = last_parent;
            break;
        default: return (why = "its map gives a hunk of no kind a CHD has"), false;
        }
        // Tested for each hunk, so bits read past the end are not taken for fields.
        if (in.overrun()) return (why = "its map ends before its last hunk"), false;
        uint8_t* at = bytes.data() + size_t(h) * 12;
        // The kind goes in after the shorthands are resolved, as the CRC covers the decoded form;
        // copies and parent hunks have length and CRC 0.
        at[0] = e.kind;
        put(at + 1, e.length, 3);
        put(at + 4, e.offset, 6);
        put(at + 10, e.crc, 2);
    }
    if (chd_crc16(bytes.data(), bytes.size()) != crc) return (why = "its map's CRC does not match"), false;
    return true;
}
