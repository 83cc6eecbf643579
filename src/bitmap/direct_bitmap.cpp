// 24-bit BMP: header, then the rows bottom-up, 3 bytes a pixel (blue, green, red),
// each row padded with zeros to a multiple of four bytes. The pixel buffer's colour
// words are expanded in place first.
#include <cstring>

#include "bitmap/bitmap.h"
#include "big_endian.h"
#include "colour_word.h"
#include "extraction_state.h"

namespace {

// Blue, green and red of a colour word in the low three bytes, in that order.
uint64_t pixel_bytes(uint32_t word) {
    return uint64_t(colour_blue(word)) | uint64_t(colour_green(word)) << 8 | uint64_t(colour_red(word)) << 16;
}

// The low `count` bytes of a value, least significant first. Written byte by byte so the
// host's byte order plays no part; compilers merge such stores into one.
void store_le(uint8_t* out, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) out[i] = uint8_t(value >> (8 * i));
}

// Expands `area` colour words at the start of the pixel buffer in place to 3-byte
// pixels (blue, green, red), from the last pixel to the first. Each block's words are
// copied out before its pixels are stored: a block's pixels start at three times its
// first word's index and so never reach a word still to be read. Within a block each
// pixel is stored as four bytes, the fourth overwritten by the next pixel; the last
// pixel of a block, which borders pixels already expanded, is stored as three.
void expand_colour_words(uint64_t area) {
    constexpr uint64_t BLOCK = 256;
    uint8_t words[2 * BLOCK];
    uint8_t* pixels = extraction.pixels;
    for (uint64_t end = area; end > 0;) {
        const uint64_t first = end > BLOCK ? end - BLOCK : 0, count = end - first;
        std::memcpy(words, pixels + 2 * first, 2 * count);
        uint8_t* out = pixels + 3 * first;
        uint64_t i = 0;
        // Four pixels at a time: twelve bytes in two stores.
        for (; i + 4 < count; i += 4) {
            uint64_t p0 = pixel_bytes(read_u16be(words + 2 * i)), p1 = pixel_bytes(read_u16be(words + 2 * i + 2));
            uint64_t p2 = pixel_bytes(read_u16be(words + 2 * i + 4)), p3 = pixel_bytes(read_u16be(words + 2 * i + 6));
            store_le(out + 3 * i, p0 | p1 << 24 | p2 << 48, 8);
            store_le(out + 3 * i + 8, p2 >> 16 | p3 << 8, 4);
        }
        for (; i + 1 < count; ++i) store_le(out + 3 * i, pixel_bytes(read_u16be(words + 2 * i)), 4);
        store_le(out + 3 * (count - 1), pixel_bytes(read_u16be(words + 2 * (count - 1))), 3);
        end = first;
    }
}

}  // namespace

void write_direct_bitmap(const char* prefix, int n) {
    build_output_name(prefix, n);

    expand_colour_words(uint64_t(extraction.width) * uint64_t(extraction.height));

    create_output("file create error![%s]\n");
    const uint32_t row_bytes = 3 * uint32_t(extraction.width);
    const uint32_t height = uint32_t(extraction.height);
    put_bitmap_header(stored_row_bytes(row_bytes) * height + 54, 54, extraction.width, extraction.height, 24, 0);
    put_pixel_rows(extraction.pixels, row_bytes, height);
    close_output();
}
