// Picture material for the fixtures: palettes whose red, green and blue differ from
// entry to entry and from each other, and pictures that differ from their mirror images,
// so that a swapped channel, a flipped row order or a wrong stride shows at once.
#pragma once

#include "archive_builder.h"

namespace e2e {

inline sample::words skewed_palette(size_t count, unsigned seed) {
    sample::words out;
    for (unsigned i = 0; i < count; ++i)
        out.push_back(sample::colour((i * 3 + seed) % 32, (i * 5 + seed + 11) % 32, (i * 7 + seed + 23) % 32));
    return out;
}

// Indices 0 to colours - 1.
inline sample::bytes asymmetric(int width, int height, unsigned colours) {
    sample::bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(uint8_t((x * 7 + y * 3 + x * y) % colours));
    return out;
}

// Indices 1 to 250, never the transparent 0 of the overlay frames.
inline sample::bytes base_picture(int width, int height, unsigned seed) {
    sample::bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(uint8_t(1 + (x + 3 * y + seed) % 250));
    return out;
}

}  // namespace e2e
