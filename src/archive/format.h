// The archive's facts, each stated here once; everything else in the tool derives from
// them.
//
// Archive file (every number big-endian):
//   bytes 0-3     "SIFF"
//   bytes 4-111   the rest of the header, not read
//   bytes 112 ..  the index table: ENTRY_COUNT entries of 8 bytes, entry 0 first
//   anywhere      the records, found through the index alone
//
// The buffers every record is decoded in, allocated once and never cleared, so that
// what one record leaves is what the next finds: the record buffer (a portrait's
// overlay record is read into it behind the portrait's 16-byte header), the pixel buffer
// (a picture's rows top to bottom, without padding) and the palette table of 256 colour
// words.
//
// Entries whose record no standard decoder takes are known by their number alone, in
// the ranges of SPECIAL_ENTRIES, tested in order; any other number gives no file.
#pragma once

#include <cstdint>

constexpr int ENTRY_COUNT = 1551;  // entry numbers 0 to 1550
constexpr uint32_t ARCHIVE_HEADER_LENGTH = 112;
constexpr uint32_t MAGIC_LENGTH = 4;
constexpr uint32_t INDEX_ENTRY_SIZE = 8;
constexpr uint32_t INDEX_TABLE_SIZE = ENTRY_COUNT * INDEX_ENTRY_SIZE;  // 0x3078

constexpr uint32_t RECORD_BUFFER_SIZE = 0x28D00;  // 167,168 bytes
constexpr uint32_t PIXEL_BUFFER_SIZE = 0x4B000;   // 307,200 bytes
constexpr uint32_t PALETTE_WORDS = 256;
constexpr uint32_t PALETTE_TABLE_SIZE = 2 * PALETTE_WORDS;
// The most pixels a picture can have: a 4-bit one, two a byte, filling the pixel buffer.
constexpr uint64_t LARGEST_PICTURE_AREA = 2 * uint64_t(PIXEL_BUFFER_SIZE);

enum class special_kind {
    no_file,
    screen,    // a raw 320 x 240 screen of 16 colours
    sheet,     // a 288-pixel-wide composite of `rows` rows, `frames` frames a part
    portrait,  // a composite whose parts lie in the overlay record the overlay table names
};

struct special_range {
    int first, last;
    special_kind kind;
    uint32_t rows = 0, frames = 0;
};

constexpr special_range SPECIAL_ENTRIES[] = {
    {4, 11, special_kind::no_file},
    {12, 47, special_kind::no_file},
    {152, 155, special_kind::screen},
    {184, 427, special_kind::no_file},
    {692, 700, special_kind::sheet, 144, 4},
    {919, 926, special_kind::sheet, 512, 3},
    {927, 933, special_kind::sheet, 144, 3},
    {934, 1182, special_kind::no_file},  // the overlay records, reached through the overlay table
    {1183, 1437, special_kind::portrait},
};
constexpr int SPECIAL_RANGES = int(sizeof SPECIAL_ENTRIES / sizeof SPECIAL_ENTRIES[0]);

// The range entry n falls in, or nullptr for a number outside all of them.
constexpr const special_range* special_range_of(int n) {
    for (const special_range& range : SPECIAL_ENTRIES)
        if (n >= range.first && n <= range.last) return &range;
    return nullptr;
}

constexpr int FIRST_PORTRAIT = SPECIAL_ENTRIES[8].first;
constexpr int LAST_PORTRAIT = SPECIAL_ENTRIES[8].last;
constexpr int PORTRAITS = LAST_PORTRAIT - FIRST_PORTRAIT + 1;
// The entries the overlay table names lie among those that give no file themselves.
constexpr int FIRST_OVERLAY = SPECIAL_ENTRIES[7].first;
constexpr int LAST_OVERLAY = 1177;

// The table's ninth range is the portraits', and the overlay records lie just before it.
static_assert(SPECIAL_ENTRIES[8].kind == special_kind::portrait);
static_assert(SPECIAL_ENTRIES[7].last + 1 == FIRST_PORTRAIT);
