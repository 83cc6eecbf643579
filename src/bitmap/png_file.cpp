// PNG file (ISO/IEC 15948), all numbers most significant byte first:
//
//   89 50 4E 47 0D 0A 1A 0A   signature
//   chunks, each: length (4), type (4), data, CRC-32 of type and data (4)
//     IHDR  width (4), height (4), bit depth, colour type, compression 0, filter 0,
//           interlace 0: palette pictures colour type 3 of depth 8 or 4, direct colour
//           colour type 2 (red, green, blue) of depth 8
//     PLTE  palette pictures only: every entry of the palette, red, green, blue
//     IDAT  one zlib stream of the rows, top row first, each a filter type byte and the
//           row's bytes (4-bit rows start on a high nibble, padded with a low 0)
//     IEND  empty
// No other chunk: nothing but the samples and the palette decides how the picture
// looks. Palette rows are not filtered (type 0), as the standard advises; direct-colour
// rows all take filter Up (type 2, each byte less the byte above it). Choosing each
// row's filter by the standard's heuristic instead wrote the archive's files no
// smaller, noise 2% larger, and took a third longer (doc/internals.md).
#include "bitmap/png_file.h"

#include <cstring>

#include "big_endian.h"
#include "bitmap/picture_rows.h"
#include "colour_word.h"

namespace {

// libdeflate's fastest level: its files are 14% smaller than zlib's at its level 2, which
// the tool wrote before, in less than half of that level's time; libdeflate's level 2
// takes two thirds longer for files 5% smaller (the measurements are in
// doc/internals.md).
constexpr int COMPRESSION_LEVEL = 1;

// The rows as the compressor takes them: a filter byte before each. At most the
// pixels' bytes, a nibble's byte for each odd-width row, and the filter bytes.
uint64_t filtered_capacity(uint64_t pixel_bytes) { return pixel_bytes + 2 * 65535; }
// Each direct-colour row as red, green, blue.
uint64_t rgb_row_capacity(uint64_t pixel_bytes) { return pixel_bytes; }

// The filtered rows of the picture in the encoder's `filtered`; their length.
uint64_t filter_rows(png_encoder& encoder, const picture& p) {
    const uint32_t length = row_length(p);
    uint8_t* const filtered = encoder.filtered.data();
    uint8_t* out = filtered;
    if (p.form != picture_form::direct) {
        for (uint32_t y = 0; y < p.height; ++y, out += 1 + length) {
            out[0] = 0;
            copy_row(p, y, out + 1);
        }
        return uint64_t(out - filtered);
    }
    uint8_t* const rgb_rows[2] = {encoder.rgb_rows.data(),
                                  encoder.rgb_rows.data() + rgb_row_capacity(encoder.most_pixel_bytes)};
    std::memset(rgb_rows[1], 0, length);  // the row above the first
    for (uint32_t y = 0; y < p.height; ++y, out += 1 + length) {
        uint8_t* row = rgb_rows[y % 2];
        const uint8_t* above = rgb_rows[(y + 1) % 2];
        const uint8_t* bgr = p.pixels + uint64_t(y) * length;
        uint8_t* rgb = row;
        for (const uint8_t* end = bgr + length; bgr < end; bgr += 3, rgb += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
        out[0] = 2;  // up
        for (uint32_t i = 0; i < length; ++i) out[1 + i] = uint8_t(row[i] - above[i]);
    }
    return uint64_t(out - filtered);
}

}  // namespace

void put_u32be(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

uint8_t* finish_png_chunk(uint8_t* out, const char* type, uint32_t length) {
    put_u32be(out, length);
    std::memcpy(out + 4, type, 4);
    put_u32be(out + 8 + length, libdeflate_crc32(0, out + 4, 4 + size_t(length)));
    return out + 12 + length;
}

uint64_t png_head_room(const picture& p) { return 8 + 25 + (p.palette_size ? 12 + 3 * uint64_t(p.palette_size) : 0); }

uint8_t* put_png_head(const picture& p, uint8_t* out) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::memcpy(out, SIGNATURE, 8);
    uint8_t* at = out + 8;
    put_u32be(at + 8, p.width);
    put_u32be(at + 12, p.height);
    at[16] = p.form == picture_form::palette_4 ? 4 : 8;
    at[17] = p.form == picture_form::direct ? 2 : 3;
    at[18] = at[19] = at[20] = 0;
    at = finish_png_chunk(at, "IHDR", 13);
    if (p.palette_size) {
        for (uint32_t i = 0; i < p.palette_size; ++i) {
            const uint32_t word = read_u16be(p.palette + 2 * i);
            at[8 + 3 * i] = colour_red(word);
            at[9 + 3 * i] = colour_green(word);
            at[10 + 3 * i] = colour_blue(word);
        }
        at = finish_png_chunk(at, "PLTE", 3 * p.palette_size);
    }
    return at;
}

uint64_t deflate_rows(png_encoder& encoder, const uint8_t* rows, uint64_t length, uint8_t* out, uint64_t room) {
    if (!encoder.ready) return 0;
    return libdeflate_zlib_compress(encoder.compressor, rows, size_t(length), out, size_t(room));
}

uint64_t deflated_room(png_encoder& encoder, uint64_t length) {
    return libdeflate_zlib_compress_bound(encoder.compressor, size_t(length));
}

png_encoder::~png_encoder() {
    if (compressor) libdeflate_free_compressor(compressor);
}

bool prepare_png_encoder(png_encoder& encoder, uint64_t most_pixel_bytes) {
    if (encoder.ready) return true;
    encoder.most_pixel_bytes = most_pixel_bytes;
    if (!encoder.filtered.allocate(size_t(filtered_capacity(most_pixel_bytes))) ||
        !encoder.rgb_rows.allocate(size_t(2 * rgb_row_capacity(most_pixel_bytes))))
        return false;
    encoder.compressor = libdeflate_alloc_compressor(COMPRESSION_LEVEL);
    encoder.ready = encoder.compressor != nullptr;
    return encoder.ready;
}

uint64_t encode_png(png_encoder& encoder, const picture& p, uint8_t* out, uint64_t capacity) {
    // Signature, IHDR, PLTE, the IDAT chunk's frame, IEND.
    const uint64_t frame = png_head_room(p) + 12 + 12;
    if (!encoder.ready || capacity < frame ||
        uint64_t(row_length(p) + 1) * p.height > filtered_capacity(encoder.most_pixel_bytes) ||
        (p.form == picture_form::direct && row_length(p) > encoder.most_pixel_bytes))
        return 0;
    uint8_t* at = put_png_head(p, out);
    const uint64_t rows = filter_rows(encoder, p);
    const uint64_t packed = deflate_rows(encoder, encoder.filtered.data(), rows, at + 8, capacity - uint64_t(at - out) - 24);
    if (packed == 0) return 0;
    at = finish_png_chunk(at, "IDAT", uint32_t(packed));
    at = finish_png_chunk(at, "IEND", 0);
    return uint64_t(at - out);
}
