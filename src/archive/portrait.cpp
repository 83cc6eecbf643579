// Portrait record (entries 1183-1437):
//   bytes 0-1   width           16-bit big-endian
//   bytes 2-3   height          16-bit big-endian
//   byte  4, 5  part 1 x, y     byte 6, 7   part 2 x, y
//   byte  8, 9  part 1 w, h     byte 10, 11 part 2 w, h
//   bytes 12-13 palette count   16-bit big-endian
//   byte  14    vertical shift  signed; moves both parts up when negative, never down
//   byte  15    -
//   bytes 16 .. palette count colour words, then width x height palette indices
//
// Overlay record, read into the record buffer at byte 16 behind the portrait header:
//   byte  0     number of part 1 frames
//   bytes 1-7   -
//   bytes 8 ..  part 1 frames (part 1 w x h bytes each), then part 2 frames
#include <cstring>

#include "archive/archive.h"
#include "big_endian.h"
#include "decoder_result.h"
#include "extraction_state.h"
#include "record_bounds.h"

int load_portrait_base() {
    const uint8_t* record = extraction.record;
    extraction.width = int32_t(read_u16be(record));
    extraction.height = int32_t(read_u16be(record + 2));
    uint64_t area = uint64_t(extraction.width) * uint64_t(extraction.height);
    return copy_palette_image(16, read_u16be(record + 12), area, area);
}

int overlay_portrait_parts() {
    const uint8_t* record = extraction.record;
    int64_t shift = record[14] >= 0x80 ? int64_t(record[14]) - 256 : 0;
    uint64_t part1_bytes = uint64_t(record[8]) * record[9];
    uint64_t part2_bytes = uint64_t(record[10]) * record[11];
    uint64_t part2 = 24 + part1_bytes * record[16];  // record[16]: the overlay's frame count
    // Part 1's first frame always lies in the buffer; part 2 may start far behind it. A
    // part of no pixels reads nothing, wherever it would start.
    if (part2_bytes == 0) part2 = 24;
    if (!record_holds(part2, part2_bytes)) return SKIP_PAST_RECORD_END;

    blit_transparent(record + 24, record[4], record[5] + shift, record[8], record[9]);
    blit_transparent(record + part2, record[6], record[7] + shift, record[10], record[11]);
    return DECODED;
}
