// An entry's picture as its file shows it, whatever form the buffers hold it in: the
// colours of all its palette entries, and one index a pixel, or one colour a pixel. Two
// pictures that show the same are written to the same file.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

struct shown_picture {
    uint32_t width = 0, height = 0;
    picture_form form = picture_form::palette_8;
    std::vector<uint8_t> palette;  // red, green, blue an entry: all 256 or 16
    std::vector<uint8_t> pixels;   // one index a pixel, or red, green, blue a pixel

    uint64_t area() const { return uint64_t(width) * height; }
    bool operator==(const shown_picture& other) const {
        return width == other.width && height == other.height && form == other.form &&
               palette == other.palette && pixels == other.pixels;
    }
    bool operator!=(const shown_picture& other) const { return !(*this == other); }
};

void show_picture(const picture& image, shown_picture& out);

// A colour word as the files show it: red, green, blue.
void show_colour(uint32_t word, uint8_t* rgb);
