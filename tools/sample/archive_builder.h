// Builds archives in the tool's input format: the sample archive, the benchmark's
// archive and every test fixture come from here, never from original game data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sample {

using bytes = std::vector<uint8_t>;
using words = std::vector<uint16_t>;

constexpr int ENTRIES = 1551;

void put_be16(bytes& out, uint32_t value);
void put_be24(bytes& out, uint32_t value);
void put_be32(bytes& out, uint32_t value);
void put_words(bytes& out, const words& values);

// A colour word from five-bit components.
uint16_t colour(unsigned red, unsigned green, unsigned blue);

struct index_entry {
    uint32_t offset;
    uint32_t size;
    uint8_t unused = 0;  // byte 4, never consulted by the reader
};

struct archive {
    bytes header = default_header();  // padded or cut to 112 bytes
    // Every entry starts as a record that no decoder takes, so only the entries a caller
    // sets produce files (besides the special entries, which are decoded by number).
    // An empty record has size 0.
    std::vector<bytes> records = std::vector<bytes>(ENTRIES, not_a_picture());
    std::map<int, index_entry> forced;  // index entries written as given
    uint8_t unused_index_byte = 0;      // byte 4 of every entry not forced

    static bytes default_header();      // "SIFF" and 108 bytes of filler
    static bytes not_a_picture();       // 16 zero bytes: depth 0, and a portrait of 0 x 0
    // 65,535 x 65,535 with depth 0: no decoder takes it, and it is too large for a sheet
    // or a portrait, so an entry holding it gives no file (but for the screens).
    static bytes too_large_for_anything();
    bytes build() const;                // header, index table, then the records in order

    // Where entry n's record lies in the built archive.
    index_entry location_of(int n) const;
    // Points every entry whose record is empty at entry n's record, as it lies in the
    // built archive: a whole archive of small size whose entries still all hold data.
    void share_record_of(int n);
};

// Writes index entry n of a built archive (the index lies at byte 112).
void put_index_entry(bytes& built, int n, const index_entry& entry);

bool write_file(const std::string& path, const bytes& content);
// The whole file, or nothing when it cannot be read.
bytes read_file(const std::string& path);

// Record builders, one per kind of record.
bytes standard_record(uint32_t width, uint32_t height, uint32_t depth, const words& palette,
                      const bytes& pixels);
bytes direct_record(uint32_t width, uint32_t height, const words& pixels);
bytes screen_record(const words& palette16, const bytes& packed_pixels);

struct part {
    uint8_t x, y, w, h;
};
bytes sheet_record(part part1, part part2, const bytes& base, const bytes& part1_frames,
                   const bytes& part2_frames, const words& palette256);
bytes portrait_record(uint32_t width, uint32_t height, part part1, part part2, uint8_t shift,
                      const words& palette, const bytes& base);
bytes overlay_record(uint8_t part1_frame_count, const bytes& part1_frames, const bytes& part2_frames);

// Packs 4-bit palette indices two to a byte, high nibble first, ignoring rows.
bytes pack_nibbles(const bytes& indices);

}  // namespace sample
