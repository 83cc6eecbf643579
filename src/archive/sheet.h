// Sheet record (the sheets' entries, format.h), bytes 0-7 unsigned 8-bit:
//   byte 0, 1  part 1 x, y        byte 4, 5  part 2 x, y
//   byte 2, 3  part 1 frame w, h  byte 6, 7  part 2 frame w, h
//   byte 8 ..  base picture, 288 x rows bytes of palette indices
//   then       part 1: `frames` frames of w x h bytes
//   then       part 2: `frames` frames of w x h bytes
//   then       512 bytes: all 256 colour words
// The picture draws the first frame of each part; part 2 covers part 1. The rows and the
// frames come from the entry's range.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/part_place.h"
#include "archive/record_result.h"
#include "picture.h"

constexpr int32_t SHEET_WIDTH = 288;
constexpr uint64_t SHEET_BASE_OFFSET = 8;

struct sheet_layout {
    uint32_t rows = 0;
    part_place part[2];
    uint64_t part_offset[2] = {};  // each part's first frame
    uint64_t palette_offset = 0;
    uint64_t base_bytes() const { return uint64_t(SHEET_WIDTH) * rows; }
    uint64_t frame_offset(int p, uint32_t f) const { return part_offset[p] + part[p].frame_bytes() * f; }
};

sheet_layout read_sheet_layout(const uint8_t* record, uint32_t rows, uint32_t frames);

// The composite in the pixel buffer, with the sheet's whole palette.
record_result compose_sheet(archive_buffers& buffers, const sheet_layout& layout, picture& image);
