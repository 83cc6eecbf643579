// Palette BMP: header, P palette entries (blue, green, red, 0), then the rows bottom-up,
// each padded with zeros to a multiple of four bytes.
//   P = 256: 8 bits a pixel, rows of width bytes.
//   P = 16:  4 bits a pixel, rows of (width + 1) / 2 bytes.
// The pixel buffer packs 4-bit pixels two to a byte without regard to rows, so for an
// odd width a row starts on a low nibble every other row; such rows are repacked to
// start on a high nibble, the last low nibble 0, as BMP readers expect.
#include "bitmap/bitmap.h"
#include "big_endian.h"
#include "colour_word.h"
#include "extraction_state.h"

namespace {

// The longest 4-bit row: (65,535 + 1) / 2 bytes.
uint8_t repacked_row[32768];

uint8_t nibble(uint64_t pixel) {
    uint8_t byte = extraction.pixels[pixel / 2];
    return pixel % 2 == 0 ? uint8_t(byte >> 4) : uint8_t(byte & 15);
}

void put_odd_width_row(uint64_t first_pixel, uint32_t width, uint32_t row_bytes) {
    for (uint32_t i = 0; i < row_bytes; ++i) {
        uint64_t pixel = first_pixel + 2 * uint64_t(i);
        uint8_t high = nibble(pixel);
        uint8_t low = 2 * i + 1 < width ? nibble(pixel + 1) : 0;
        repacked_row[i] = uint8_t(high << 4 | low);
    }
    put_block(repacked_row, row_bytes);
}

}  // namespace

void write_indexed_bitmap(const char* prefix, int n, int palette_size) {
    build_output_name(prefix, n);
    create_output("file create errror.[%s]\n");

    const uint32_t width = uint32_t(extraction.width);
    const uint32_t height = uint32_t(extraction.height);
    const bool four_bit = palette_size != 256;
    const uint32_t row_bytes = four_bit ? (width + 1) / 2 : width;
    const uint32_t pad = (4 - (row_bytes & 3)) & 3;
    const uint32_t data_offset = uint32_t(palette_size) * 4 + 54;
    put_bitmap_header(data_offset + (row_bytes + pad) * height, data_offset, extraction.width,
                      extraction.height, four_bit ? 4 : 8, uint32_t(palette_size));

    for (int i = 0; i < palette_size; ++i) {
        uint32_t word = read_u16be(extraction.palette + 2 * i);
        put_byte(colour_blue(word));
        put_byte(colour_green(word));
        put_byte(colour_red(word));
        put_byte(0);
    }
    for (uint32_t y = height; y-- > 0;) {
        if (four_bit && width % 2 != 0)
            put_odd_width_row(uint64_t(y) * width, width, row_bytes);
        else
            put_block(extraction.pixels + uint64_t(y) * row_bytes, row_bytes);
        put_zeros(pad);
    }
    close_output();
}
