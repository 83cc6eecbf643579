// A picture as the decoders leave it and the file formats take it: width, height,
// palette and rows. The BMP and PNG encoders sit side by side behind it.
#pragma once

#include <cstdint>

// The picture's pixels, as the pixel buffer holds them; each form's number is its bits
// per pixel in a BMP file.
enum class picture_form {
    palette_8 = 8,  // one palette index a byte, rows of width bytes
    palette_4 = 4,  // two palette indices a byte, high nibble first, packed without
                    // regard to rows (an odd width starts every other row on a low nibble)
    direct = 24,    // three bytes a pixel: blue, green, red
};

struct picture {
    uint32_t width = 0, height = 0;
    picture_form form = picture_form::palette_8;
    uint32_t palette_size = 0;          // 256 or 16 entries; 0 for direct colour
    const uint8_t* palette = nullptr;   // big-endian colour words
    const uint8_t* pixels = nullptr;
};

// Pixel i of 4-bit pixels packed two a byte, the first of each pair in the high nibble;
// and pixel i set so.
inline uint8_t nibble_at(const uint8_t* packed, uint64_t i) {
    return uint8_t(i % 2 ? packed[i / 2] & 15 : packed[i / 2] >> 4);
}
inline void put_nibble(uint8_t* packed, uint64_t i, uint8_t value) {
    packed[i / 2] = uint8_t(i % 2 ? (packed[i / 2] & 0xF0) | (value & 15) : (packed[i / 2] & 15) | (value & 15) << 4);
}

// The palette entries a file of that form carries: all 256 or 16, whatever the record
// supplied.
constexpr uint32_t palette_size_of(picture_form form) {
    return form == picture_form::palette_8 ? 256 : form == picture_form::palette_4 ? 16 : 0;
}
