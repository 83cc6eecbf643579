#include "pictures.h"

#include <cstdio>

namespace sample {

namespace {

// Rows of three bits, top row first, for 0-9 and A-F.
const uint8_t GLYPHS[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {7, 4, 4, 4, 7}, {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4},
};

int glyph_of(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename Canvas, typename Value>
void draw(Canvas& canvas, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
          const std::string& text, unsigned scale, Value value) {
    for (size_t i = 0; i < text.size(); ++i) {
        int glyph = glyph_of(text[i]);
        if (glyph < 0) continue;
        for (uint32_t row = 0; row < 5 * scale; ++row)
            for (uint32_t column = 0; column < 3 * scale; ++column) {
                if (!(GLYPHS[glyph][row / scale] >> (2 - column / scale) & 1)) continue;
                uint64_t px = x + i * 4 * scale + column, py = y + row;
                if (px < width && py < height) canvas[py * width + px] = value;
            }
    }
}

}  // namespace

words ramp_palette(unsigned seed) {
    words palette(256);
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = colour((i + seed) % 32, (i / 8 + seed * 3) % 32, (31 - i % 32 + seed * 7) % 32);
    return palette;
}

words sixteen_colours(unsigned seed) {
    words palette(16);
    for (unsigned i = 0; i < 16; ++i) palette[i] = colour(i * 2 + seed % 2, 31 - i * 2, (i * 5 + seed) % 32);
    return palette;
}

bytes gradient(uint32_t width, uint32_t height, unsigned colours) {
    bytes out(uint64_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            out[uint64_t(y) * width + x] = uint8_t(1 + (x + y) * (colours - 1) / (width + height));
    return out;
}

bytes stripes(uint32_t width, uint32_t height, unsigned stripe, unsigned colours) {
    bytes out(uint64_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) out[uint64_t(y) * width + x] = uint8_t(x / stripe % colours);
    return out;
}

words colour_gradient(uint32_t width, uint32_t height) {
    words out(uint64_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            out[uint64_t(y) * width + x] =
                colour(x * 32 / width, y * 32 / height, (x + y) * 32 / (width + height));
    return out;
}

void draw_label(bytes& canvas, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                const std::string& text, unsigned scale, uint8_t index) {
    draw(canvas, width, height, x, y, text, scale, index);
}

void draw_label(words& canvas, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                const std::string& text, unsigned scale, uint16_t word) {
    draw(canvas, width, height, x, y, text, scale, word);
}

std::string entry_code(int n) {
    char code[8];
    std::snprintf(code, sizeof code, "%03X", unsigned(n) & 0xFFF);
    return code;
}

}  // namespace sample
