// The pieces of tivoka-pack's messages: a colour, a pixel, a size, a count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string colour_text(const uint8_t* rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return text;
}

// Pixel i of rows `width` wide: "(x, y)".
inline std::string at_text(uint64_t i, uint32_t width) {
    return "(" + std::to_string(i % width) + ", " + std::to_string(i / width) + ")";
}

inline std::string size_text(uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

inline std::string plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
