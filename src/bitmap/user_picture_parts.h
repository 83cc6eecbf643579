// What the readers of users' pictures share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/user_picture.h"

// Pixel x of a row of `depth`-bit indices, the leftmost in the highest bits, as both BMP
// and PNG pack them.
inline uint8_t index_in_row(const uint8_t* row, uint32_t x, uint32_t depth) {
    if (depth == 8) return row[x];
    const uint64_t bit = uint64_t(x) * depth;
    const uint32_t shift = 8 - depth - uint32_t(bit % 8);
    return uint8_t((row[bit / 8] >> shift) & ((1u << depth) - 1));
}

// The colours of a palette picture's indices into its `rgb`: false, with `why`, when an
// index lies beyond its palette.
bool colours_of_indices(user_picture& picture, std::string& why);

// Pixel i is not wholly opaque.
inline void note_alpha(user_picture& picture, uint64_t i) {
    if (picture.translucent++ == 0) picture.first_translucent = i;
}

// The size's " is larger than any picture of the archive (at most N pixels)".
std::string larger_than_any_picture(uint64_t largest_area);
