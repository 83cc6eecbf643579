#include "archive_builder.h"

#include <cstdio>

namespace sample {

void put_be16(bytes& out, uint32_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put_be24(bytes& out, uint32_t value) {
    out.push_back(uint8_t(value >> 16));
    put_be16(out, value & 0xFFFF);
}

void put_be32(bytes& out, uint32_t value) {
    put_be16(out, value >> 16);
    put_be16(out, value & 0xFFFF);
}

void put_words(bytes& out, const words& values) {
    for (uint16_t value : values) put_be16(out, value);
}

uint16_t colour(unsigned red, unsigned green, unsigned blue) {
    return uint16_t((blue & 31) << 10 | (green & 31) << 5 | (red & 31));
}

bytes archive::default_header() {
    bytes header = {'S', 'I', 'F', 'F'};
    for (int i = 4; i < 112; ++i) header.push_back(uint8_t(0));
    return header;
}

bytes archive::not_a_picture() { return bytes(16, 0); }

bytes archive::too_large_for_anything() {
    return {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

index_entry archive::location_of(int n) const {
    uint32_t offset = 112 + ENTRIES * 8;
    for (int m = 0; m < n; ++m) offset += uint32_t(records[m].size());
    return {offset, uint32_t(records[n].size())};
}

void archive::share_record_of(int n) {
    for (int m = 0; m < ENTRIES; ++m)
        if (m != n && records[m].empty() && !forced.count(m)) forced[m] = location_of(n);
}

bytes archive::build() const {
    size_t total = 112 + ENTRIES * 8;
    for (const bytes& record : records) total += record.size();
    bytes out = header;
    out.resize(112, 0);
    out.resize(112 + ENTRIES * 8, 0);
    out.reserve(total);
    auto next_forced = forced.begin();  // in entry order, as the loop goes
    for (int n = 0; n < ENTRIES; ++n) {
        index_entry entry{uint32_t(out.size()), uint32_t(records[n].size()), unused_index_byte};
        out.insert(out.end(), records[n].begin(), records[n].end());
        while (next_forced != forced.end() && next_forced->first < n) ++next_forced;
        if (next_forced != forced.end() && next_forced->first == n) entry = next_forced->second;
        put_index_entry(out, n, entry);
    }
    return out;
}

// Offset, 32-bit big-endian; the byte never consulted; size, 24-bit big-endian.
void put_index_entry(bytes& built, int n, const index_entry& entry) {
    uint8_t* field = built.data() + 112 + 8 * size_t(n);
    for (int i = 0; i < 4; ++i) field[i] = uint8_t(entry.offset >> (24 - 8 * i));
    field[4] = entry.unused;
    for (int i = 0; i < 3; ++i) field[5 + i] = uint8_t(entry.size >> (16 - 8 * i));
}

bool write_file(const std::string& path, const bytes& content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && ok;
}

bytes read_file(const std::string& path) {
    bytes out;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) out.insert(out.end(), block, block + got);
        std::fclose(file);
    }
    return out;
}

bytes standard_record(uint32_t width, uint32_t height, uint32_t depth, const words& palette,
                      const bytes& pixels) {
    bytes out;
    put_be16(out, width);
    put_be16(out, height);
    put_be16(out, depth);
    put_be16(out, uint32_t(palette.size()));
    put_words(out, palette);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

bytes direct_record(uint32_t width, uint32_t height, const words& pixels) {
    bytes out;
    put_be16(out, width);
    put_be16(out, height);
    put_be16(out, 24);
    put_be16(out, 0);
    put_words(out, pixels);
    return out;
}

bytes screen_record(const words& palette16, const bytes& packed_pixels) {
    bytes out;
    put_words(out, palette16);
    out.insert(out.end(), packed_pixels.begin(), packed_pixels.end());
    return out;
}

bytes sheet_record(part part1, part part2, const bytes& base, const bytes& part1_frames,
                   const bytes& part2_frames, const words& palette256) {
    bytes out;
    out.reserve(8 + base.size() + part1_frames.size() + part2_frames.size() + 2 * palette256.size());
    for (uint8_t field : {part1.x, part1.y, part1.w, part1.h, part2.x, part2.y, part2.w, part2.h}) out.push_back(field);
    out.insert(out.end(), base.begin(), base.end());
    out.insert(out.end(), part1_frames.begin(), part1_frames.end());
    out.insert(out.end(), part2_frames.begin(), part2_frames.end());
    put_words(out, palette256);
    return out;
}

bytes portrait_record(uint32_t width, uint32_t height, part part1, part part2, uint8_t shift,
                      const words& palette, const bytes& base) {
    bytes out;
    put_be16(out, width);
    put_be16(out, height);
    bytes fields = {part1.x, part1.y, part2.x, part2.y, part1.w, part1.h, part2.w, part2.h};
    out.insert(out.end(), fields.begin(), fields.end());
    put_be16(out, uint32_t(palette.size()));
    out.push_back(shift);
    out.push_back(0);
    put_words(out, palette);
    out.insert(out.end(), base.begin(), base.end());
    return out;
}

bytes overlay_record(uint8_t part1_frame_count, const bytes& part1_frames, const bytes& part2_frames) {
    bytes out;
    out.reserve(8 + part1_frames.size() + part2_frames.size());
    out.push_back(part1_frame_count);
    out.resize(8, 0);
    out.insert(out.end(), part1_frames.begin(), part1_frames.end());
    out.insert(out.end(), part2_frames.begin(), part2_frames.end());
    return out;
}

bytes pack_nibbles(const bytes& indices) {
    bytes out((indices.size() + 1) / 2, 0);
    for (size_t i = 0; i < indices.size(); ++i)
        out[i / 2] |= uint8_t(i % 2 == 0 ? (indices[i] & 15) << 4 : (indices[i] & 15));
    return out;
}

}  // namespace sample
