// A picture as the file formats take it: width, height, palette and rows. The BMP and
// PNG encoders sit side by side behind it, each building a whole file in memory.
#pragma once

#include <cstdint>

// The picture's pixels, as the pixel buffer holds them.
constexpr int FORM_PALETTE_8 = 8;   // one palette index a byte, rows of width bytes
constexpr int FORM_PALETTE_4 = 4;   // two palette indices a byte, high nibble first, packed
                                    // without regard to rows (an odd width starts every
                                    // other row on a low nibble)
constexpr int FORM_DIRECT = 24;     // three bytes a pixel: blue, green, red

struct picture {
    uint32_t width = 0, height = 0;
    int form = FORM_PALETTE_8;
    uint32_t palette_size = 0;          // 256 or 16 entries; 0 for direct colour
    const uint8_t* palette = nullptr;   // big-endian colour words
    const uint8_t* pixels = nullptr;
};

// The bytes of one row in a file, without padding: 4-bit rows start on a high nibble,
// and a row of an odd width ends in a low nibble 0.
uint32_t row_length(const picture& p);
// Row y (0 the top) in that form.
void copy_row(const picture& p, uint32_t y, uint8_t* out);

// The whole file in `out`: its length, or 0 when it would take more than `capacity`.
uint64_t encode_bmp(const picture& p, uint8_t* out, uint64_t capacity);
uint64_t encode_png(const picture& p, uint8_t* out, uint64_t capacity);

// The PNG encoder's compressor, made ready once before the pass; false when there is
// no memory for it.
bool prepare_png_encoder();
