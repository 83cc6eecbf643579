// 24-bit BMP: header, then the rows bottom-up, 3 bytes a pixel (blue, green, red),
// each row padded with zeros to a multiple of four bytes. The pixel buffer's colour
// words are expanded in place first.
#include "bitmap/bitmap.h"
#include "big_endian.h"
#include "colour_word.h"
#include "extraction_state.h"

void write_direct_bitmap(const char* prefix, int n) {
    build_output_name(prefix, n);

    const uint64_t area = uint64_t(extraction.width) * uint64_t(extraction.height);
    uint8_t* pixels = extraction.pixels;
    // From the last pixel to the first, so no word is overwritten before it is read.
    for (uint64_t k = area; k-- > 0;) {
        uint32_t word = read_u16be(pixels + 2 * k);
        pixels[3 * k] = colour_blue(word);
        pixels[3 * k + 1] = colour_green(word);
        pixels[3 * k + 2] = colour_red(word);
    }

    create_output("file create error![%s]\n");
    const uint32_t row_bytes = 3 * uint32_t(extraction.width);
    const uint32_t pad = (4 - (row_bytes & 3)) & 3;
    const uint32_t height = uint32_t(extraction.height);
    put_bitmap_header((row_bytes + pad) * height + 54, 54, extraction.width, extraction.height, 24, 0);
    for (uint32_t y = height; y-- > 0;) {
        put_block(pixels + uint64_t(y) * row_bytes, row_bytes);
        put_zeros(pad);
    }
    close_output();
}
