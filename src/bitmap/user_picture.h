// A picture the user gives back: a BMP or PNG file in any form an editor saves. BMP
// files are read by the tool's own reader; PNG files are checked by it (their chunks,
// header and pixels' stream) before stb_image decodes their colours. A palette
// picture's indices and palette are read from the file as well, and for a PNG must show
// the colours stb_image decoded. Sizes are judged from the header before a byte of the
// pixels is decoded.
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
    uint32_t palette_entries() const { return uint32_t(palette.size() / 3); }
};

// What is said of a file longer than LARGEST_PICTURE_FILE, which is never read.
std::string too_long_for_a_picture(uint64_t length);

// The picture in `bytes`, of at most `largest_area` pixels; false, with `why` saying it
// in a few words, when it is not a BMP or PNG picture that can be taken.
bool read_user_picture(const uint8_t* bytes, size_t length, uint64_t largest_area, user_picture& out,
                       std::string& why);
