// Recognisable synthetic pictures: gradients, stripes and hexadecimal labels.
#pragma once

#include <string>

#include "archive_builder.h"

namespace sample {

// A 256-entry palette whose red, green and blue run differently, so a swapped
// channel shows at once.
words ramp_palette(unsigned seed);
// 16 distinct colours.
words sixteen_colours(unsigned seed);

// Palette indices: a diagonal gradient over `colours` indices (starting at 1, so
// index 0 stays free as the transparent colour of overlay frames).
bytes gradient(uint32_t width, uint32_t height, unsigned colours);
// Palette indices in vertical stripes of `stripe` pixels.
bytes stripes(uint32_t width, uint32_t height, unsigned stripe, unsigned colours);
// Colour words: red across, green down, blue along the diagonal.
words colour_gradient(uint32_t width, uint32_t height);

// Draws the text (digits 0-9, letters A-F) in a 3x5 font scaled by `scale`,
// clipped to the canvas.
void draw_label(bytes& canvas, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                const std::string& text, unsigned scale, uint8_t index);
void draw_label(words& canvas, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                const std::string& text, unsigned scale, uint16_t word);

// The entry's three-digit code, as the tool names its file.
std::string entry_code(int n);

}  // namespace sample
