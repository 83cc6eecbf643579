// A picture the user gives back, as its file holds it once decoded: its colours, and
// for a palette picture its indices and palette too. Both readers (user_bmp.h,
// user_png.h) fill it, with the helpers below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No picture comes near a file of this size: one of 614,400 pixels, the most an archive's
// picture has, takes at most 5 MB as 16-bit RGBA without compression.
constexpr uint64_t LARGEST_PICTURE_FILE = uint64_t(16) << 20;

struct user_picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue a pixel, rows top to bottom
    bool indexed = false;      // a palette image: then its indices and palette too
    std::vector<uint8_t> indices;  // one a pixel, rows top to bottom
    std::vector<uint8_t> palette;  // red, green, blue an entry, as many as the file has
    // Pixels not wholly opaque, whose colours are taken as the file stores them: how
    // many, and the first.
    uint64_t translucent = 0, first_translucent = 0;
    std::vector<bool> see_through;  // a flag a pixel once any is not wholly opaque
    uint32_t palette_entries() const { return uint32_t(palette.size() / 3); }
    bool is_see_through(uint64_t i) const { return i < see_through.size() && see_through[size_t(i)]; }
};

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
    if (picture.translucent++ == 0) {
        picture.first_translucent = i;
        picture.see_through.resize(size_t(uint64_t(picture.width) * picture.height));
    }
    if (i < picture.see_through.size()) picture.see_through[size_t(i)] = true;
}

// The size's " is larger than any picture of the archive (at most N pixels)".
std::string larger_than_any_picture(uint64_t largest_area);
// What is said of a file longer than LARGEST_PICTURE_FILE, which is never read.
std::string too_long_for_a_picture(uint64_t length);
