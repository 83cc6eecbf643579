// PNG files as users' pictures: the structure of each, checked by the tool's own code
// before stb_image decodes its colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bitmap/user_picture.h"

// What a PNG file's header says, once its structure is checked.
struct png_header {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colour_type = 0, interlace = 0;
};

// Checks a PNG file before any decoder sees it: its chunks within the file and in their
// order, its header of a size and form PNG has, and its pixels inflating to exactly the
// rows its header takes, which are inflated no further. A palette picture that is not
// interlaced gives its indices and palette too (`out.indexed`).
bool check_user_png(const uint8_t* bytes, size_t length, uint64_t largest_area, png_header& header, user_picture& out,
                    std::string& why);
