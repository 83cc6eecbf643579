// The pixel rows of a BMP file, bottom row first, each followed by zeros up to a
// multiple of four bytes. They are assembled in one block and handed to the file in
// one write, rather than row by row.
#include <cstring>

#include "bitmap/bitmap.h"
#include "extraction_state.h"

namespace {

// The largest block: the pixel buffer's bytes plus three bytes of padding on each of
// at most 65,535 rows (an 8-bit image one pixel wide, say).
constexpr uint32_t MAX_ROWS_BYTES = PIXEL_BUFFER_SIZE + 3 * 65535;
uint8_t rows_block[MAX_ROWS_BYTES];

uint8_t nibble(const uint8_t* pixels, uint64_t pixel) {
    uint8_t byte = pixels[pixel / 2];
    return pixel % 2 == 0 ? uint8_t(byte >> 4) : uint8_t(byte & 15);
}

}  // namespace

void put_pixel_rows(const uint8_t* pixels, uint32_t row_bytes, uint32_t height) {
    const uint32_t stored = stored_row_bytes(row_bytes);
    uint8_t* out = rows_block;
    for (uint32_t y = height; y-- > 0; out += stored) {
        std::memcpy(out, pixels + uint64_t(y) * row_bytes, row_bytes);
        std::memset(out + row_bytes, 0, stored - row_bytes);
    }
    put_block(rows_block, size_t(stored) * height);
}

void put_odd_width_nibble_rows(const uint8_t* pixels, uint32_t width, uint32_t height) {
    const uint32_t row_bytes = (width + 1) / 2;
    const uint32_t stored = stored_row_bytes(row_bytes);
    uint8_t* out = rows_block;
    for (uint32_t y = height; y-- > 0; out += stored) {
        const uint64_t first = uint64_t(y) * width;
        for (uint32_t i = 0; i < row_bytes; ++i) {
            uint8_t high = nibble(pixels, first + 2 * uint64_t(i));
            uint8_t low = 2 * i + 1 < width ? nibble(pixels, first + 2 * uint64_t(i) + 1) : 0;
            out[i] = uint8_t(high << 4 | low);
        }
        std::memset(out + row_bytes, 0, stored - row_bytes);
    }
    put_block(rows_block, size_t(stored) * height);
}
