// Portrait record (the portraits' entries, format.h):
//   bytes 0-1   width           16-bit big-endian
//   bytes 2-3   height          16-bit big-endian
//   byte  4, 5  part 1 x, y     byte 6, 7   part 2 x, y
//   byte  8, 9  part 1 w, h     byte 10, 11 part 2 w, h
//   bytes 12-13 palette count   16-bit big-endian
//   byte  14    vertical shift  signed; moves both parts up when negative, never down
//   byte  15    -
//   bytes 16 .. palette count colour words, then width x height palette indices
//
// Overlay record (the entry the overlay table names), read into the record buffer at
// byte 16, behind the portrait's header, over the palette and the picture, which are
// copied out by then:
//   byte  0     number of part 1 frames
//   bytes 1-7   -
//   bytes 8 ..  part 1 frames (part 1 w x h bytes each), then part 2 frames, of which
//               the format uses the first
// The picture draws the first frame of each part, part 2 over part 1.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/part_place.h"
#include "archive/record_result.h"
#include "picture.h"

constexpr uint32_t PORTRAIT_HEADER_LENGTH = 16;  // where the overlay record goes
constexpr uint64_t OVERLAY_FRAMES_OFFSET = PORTRAIT_HEADER_LENGTH + 8;

// Overlay record of each portrait, element k for entry FIRST_PORTRAIT + k.
extern const int16_t OVERLAY_TABLE[PORTRAITS];

struct portrait_layout {
    uint32_t width = 0, height = 0, palette_count = 0;
    part_place part[2];  // the shift applied to both parts' y
    // In the record buffer, once the overlay record is behind the header:
    uint32_t part1_frames = 0;
    uint64_t part_offset[2] = {};  // each part's first frame
    uint64_t base_bytes() const { return uint64_t(width) * height; }
};

// The header's fields, bytes 0-15.
portrait_layout read_portrait_header(const uint8_t* record);
// What the overlay record behind the header adds: its frame count, and where part 2
// begins. A part of no pixels reads nothing, wherever it would start.
void read_overlay_head(portrait_layout& layout, const uint8_t* record);

// The base picture and its palette, into the pixel buffer and the palette table.
record_result load_portrait_base(archive_buffers& buffers, const portrait_layout& layout, picture& image);
// The first frame of each part onto the pixel buffer.
record_result overlay_portrait_parts(archive_buffers& buffers, const portrait_layout& layout);
