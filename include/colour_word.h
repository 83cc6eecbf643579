// Colour word: 16 bits, bit 15 unused, bits 10-14 blue, 5-9 green, 0-4 red.
// Each five-bit component becomes an 8-bit one shifted left by 3 (31 gives 248).
#pragma once

#include <cstdint>

constexpr uint8_t colour_blue(uint32_t word) { return uint8_t((word & 0x7C00) >> 7); }
constexpr uint8_t colour_green(uint32_t word) { return uint8_t((word & 0x3E0) >> 2); }
constexpr uint8_t colour_red(uint32_t word) { return uint8_t((word & 0x1F) << 3); }

// The way back: the nearest colour word to an 8-bit red, green and blue, each component
// the nearest multiple of 8 up to 248; `rounded` is set when one of them was not one.
inline uint16_t nearest_colour_word(const uint8_t* rgb, bool& rounded) {
    uint32_t word = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t five = (rgb[c] + 4u) >> 3;
        if (five > 31) five = 31;
        if (five << 3 != rgb[c]) rounded = true;
        word |= five << (5 * c);
    }
    return uint16_t(word);
}
