// A picture the user gives back: a BMP or PNG file in any common form, as an editor
// saves it. stb_image decodes its colours; a palette image's own indices and palette,
// which stb_image expands away, are read here from the file, and must show the same
// colours. Sizes are checked before anything is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/palette_indices.h"

// No picture of the archive comes near a file of 64 MiB.
constexpr uint64_t LARGEST_PICTURE_FILE = uint64_t(64) << 20;

struct user_picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue a pixel, rows top to bottom
    bool indexed = false;      // a palette image: then its indices and palette too
    std::vector<uint8_t> indices;  // one a pixel, rows top to bottom
    std::vector<uint8_t> palette;  // red, green, blue an entry, as many as the file has
    uint32_t palette_entries() const { return uint32_t(palette.size() / 3); }
};

// The picture in `bytes`; false, with `why` saying it in a few words, when it is not a
// BMP or PNG picture that can be taken.
bool read_user_picture(const uint8_t* bytes, size_t length, user_picture& out, std::string& why);
