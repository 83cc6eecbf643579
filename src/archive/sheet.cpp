// Sheet record (entries 692-700 and 919-933), bytes 0-7 unsigned 8-bit:
//   byte 0, 1  part 1 x, y        byte 4, 5  part 2 x, y
//   byte 2, 3  part 1 frame w, h  byte 6, 7  part 2 frame w, h
//   byte 8 ..  base picture, 288 x rows bytes of palette indices
//   then       part 1: `frames` frames of w x h bytes
//   then       part 2: `frames` frames of w x h bytes
//   then       512 bytes: all 256 colour words
// Only the first frame of each part is drawn; part 2 covers part 1.
#include <cstring>

#include "archive/archive.h"
#include "decoder_result.h"
#include "extraction_state.h"
#include "record_bounds.h"

namespace {
constexpr int32_t SHEET_WIDTH = 288;
}

int compose_sheet(uint32_t rows, uint32_t frames) {
    const uint8_t* record = extraction.record;
    extraction.width = SHEET_WIDTH;
    extraction.height = int32_t(rows);
    uint64_t base_bytes = uint64_t(SHEET_WIDTH) * rows;
    uint64_t part1 = 8 + base_bytes;
    uint64_t part2 = part1 + uint64_t(record[2]) * record[3] * frames;
    uint64_t palette = part2 + uint64_t(record[6]) * record[7] * frames;
    if (!record_holds(palette, PALETTE_TABLE_SIZE)) return SKIP_PAST_RECORD_END;

    std::memcpy(extraction.pixels, record + 8, size_t(base_bytes));
    blit_transparent(record + part1, record[0], record[1], record[2], record[3]);
    blit_transparent(record + part2, record[4], record[5], record[6], record[7]);
    std::memcpy(extraction.palette, record + palette, PALETTE_TABLE_SIZE);
    return DECODED;
}
