// Colour word: 16 bits, bit 15 unused, bits 10-14 blue, 5-9 green, 0-4 red.
// Each five-bit component becomes an 8-bit one shifted left by 3 (31 gives 248).
#pragma once

#include <cstdint>

constexpr uint8_t colour_blue(uint32_t word) { return uint8_t((word & 0x7C00) >> 7); }
constexpr uint8_t colour_green(uint32_t word) { return uint8_t((word & 0x3E0) >> 2); }
constexpr uint8_t colour_red(uint32_t word) { return uint8_t((word & 0x1F) << 3); }
