// The other frames of sheets and portraits (--frames). A sheet record holds F frames of
// each part, a portrait's overlay record N frames of part 1 (its byte 0) and, as far as
// the format says, one of part 2. The entry's own picture draws the first of each; frame
// f draws the base picture with frame f of each part (for a portrait, frame f of part 1
// and the first of part 2), at the same places and in the same way: transparent 0, part
// 2 over part 1, the same linear index, nothing outside the pixel buffer. A frame exists
// where all its bytes lie inside the record as long as the index gives its size; one
// whose pixels equal the entry's own picture or an earlier frame is not written.
//
// Each frame is drawn on a canvas of its own, so the extraction state after the entry is
// what it is without --frames.
#include <algorithm>
#include <cstring>

#include "archive/archive.h"
#include "big_endian.h"
#include "bitmap/bitmap.h"
#include "extraction_state.h"

namespace {

constexpr int MOST_FRAMES = 256;
uint64_t seen[MOST_FRAMES];  // the pictures written for the entry, by their hash
int seen_count = 0;

// FNV-1a over the picture's bytes: 64 bits, so that two different pictures of one entry
// are taken for the same with a chance of about one in 10^19.
uint64_t hash_of(const uint8_t* pixels, uint64_t length) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint64_t i = 0; i < length; ++i) hash = (hash ^ pixels[i]) * 0x100000001B3ull;
    return hash;
}

uint64_t visible_bytes() { return uint64_t(extraction.width) * uint64_t(extraction.height); }

void start_entry() {
    seen_count = 0;
    seen[seen_count++] = hash_of(extraction.pixels, visible_bytes());
}

// Writes the canvas as frame f unless an equal picture was written for the entry.
void write_if_new(const char* prefix, int n, int f) {
    const uint64_t hash = hash_of(extraction.frame_canvas, visible_bytes());
    if (std::find(seen, seen + seen_count, hash) != seen + seen_count) return;
    if (seen_count < MOST_FRAMES) seen[seen_count++] = hash;
    write_frame_bitmap(prefix, n, f, extraction.frame_canvas);
}

// The record's length as the index gives it, and no more than the buffer holds from
// `offset` on.
uint64_t record_length(int n, uint32_t offset) {
    if (uint32_t(n) >= extraction.index_entries) return 0;
    const uint64_t size = read_u24be(extraction.index + uint32_t(n) * INDEX_ENTRY_SIZE + 5);
    return std::min<uint64_t>(size, RECORD_BUFFER_SIZE - offset);
}

}  // namespace

void write_sheet_frames(const char* prefix, int n, uint32_t rows, uint32_t frames) {
    if (!extraction.frames) return;
    const uint8_t* record = extraction.record;
    const uint64_t base = uint64_t(extraction.width) * rows;
    const uint64_t size1 = uint64_t(record[2]) * record[3], size2 = uint64_t(record[6]) * record[7];
    const uint64_t part1 = 8 + base, part2 = part1 + size1 * frames;
    const uint64_t length = record_length(n, 0);
    if (size1 == 0 && size2 == 0) return;
    start_entry();
    for (uint32_t f = 1; f < frames; ++f) {
        const uint64_t end1 = part1 + size1 * (f + 1), end2 = part2 + size2 * (f + 1);
        if ((size1 && end1 > length) || (size2 && end2 > length)) break;
        std::memcpy(extraction.frame_canvas, record + 8, size_t(base));
        blit_onto(extraction.frame_canvas, extraction.width, record + part1 + size1 * f, record[0], record[1], record[2],
                  record[3]);
        blit_onto(extraction.frame_canvas, extraction.width, record + part2 + size2 * f, record[4], record[5], record[6],
                  record[7]);
        write_if_new(prefix, n, int(f));
    }
}

void keep_portrait_base() {
    if (extraction.frames) std::memcpy(extraction.frame_base, extraction.pixels, size_t(visible_bytes()));
}

void write_portrait_frames(const char* prefix, int n) {
    if (!extraction.frames) return;
    const uint8_t* record = extraction.record;
    const int64_t shift = record[14] >= 0x80 ? int64_t(record[14]) - 256 : 0;
    const uint64_t size1 = uint64_t(record[8]) * record[9], size2 = uint64_t(record[10]) * record[11];
    const uint32_t count = record[16];  // the overlay's part 1 frames
    const uint64_t part2 = size2 == 0 ? 24 : 24 + size1 * count;
    const int overlay = OVERLAY_TABLE[n - FIRST_PORTRAIT];
    // Offsets in the record buffer: the overlay record lies behind the portrait's header.
    const uint64_t length = 16 + record_length(overlay, 16);
    if (size1 == 0) return;
    start_entry();
    for (uint32_t i = 1; i < count; ++i) {
        if (24 + size1 * (i + 1) > length) break;
        std::memcpy(extraction.frame_canvas, extraction.frame_base, size_t(visible_bytes()));
        blit_onto(extraction.frame_canvas, extraction.width, record + 24 + size1 * i, record[4], record[5] + shift,
                  record[8], record[9]);
        blit_onto(extraction.frame_canvas, extraction.width, record + part2, record[6], record[7] + shift, record[10],
                  record[11]);
        write_if_new(prefix, n, int(i));
    }
}
