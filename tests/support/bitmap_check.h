// Checks of the written BMP files: header fields read by bytes, and pixels decoded by
// two independent readers (stb_image, lenient, and SDL2, strict) and compared with
// what the record says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_builder.h"

namespace e2e {

struct rgb {
    uint8_t r, g, b;
    bool operator==(const rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct picture {
    int width = 0, height = 0;
    std::vector<rgb> pixels;  // rows top to bottom
    rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

rgb colour_of(uint16_t word);

// The picture a palette image shows: each index looked up in the palette.
picture indexed_picture(int width, int height, const sample::words& palette, const sample::bytes& indices);
picture direct_picture(int width, int height, const sample::words& pixels);

// Decodes a BMP file with stb_image, the lenient reader; fails the test when it cannot.
picture decode_bmp(const sample::bytes& file);
// Decodes a BMP or PNG file with stb_image; fails the test when it cannot.
picture decode_image(const sample::bytes& file);
// Decodes it with SDL2's loader, a strict reader: it refuses a file cut short.
picture decode_bmp_strictly(const sample::bytes& file);

// Whole files byte for byte; a difference is named by its offset and its BMP field.
::testing::AssertionResult same_file(const sample::bytes& actual, const sample::bytes& expected);

using sample::read_file;

uint32_t u16le(const sample::bytes& file, size_t offset);
uint32_t u32le(const sample::bytes& file, size_t offset);

// Header fields and file size of a palette BMP of `palette_size` entries, then the
// decoded pixels against `expected`.
::testing::AssertionResult indexed_bmp_matches(const sample::bytes& file, int palette_size,
                                               const picture& expected);
::testing::AssertionResult direct_bmp_matches(const sample::bytes& file, const picture& expected);
::testing::AssertionResult same_picture(const picture& actual, const picture& expected);

// The palette table as a run leaves it: 256 words, replaced entry by entry.
struct palette_table {
    sample::words words = sample::words(256, 0);
    void load(const sample::words& palette) {
        for (size_t i = 0; i < palette.size() && i < 256; ++i) words[i] = palette[i];
    }
};

}  // namespace e2e
