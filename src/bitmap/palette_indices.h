// The indices and palette of a palette image, read from a BMP or PNG file by the file's
// own layout: the pixels as the file numbers them, which a decoder to RGB loses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// No picture of the archive has more pixels: a 4-bit picture as large as the pixel
// buffer holds.
constexpr uint64_t LARGEST_PICTURE_AREA = 614400;

enum class palette_read {
    not_indexed,  // not a palette image (or an interlaced PNG, taken by its colours)
    read,         // `indices` one a pixel, rows top to bottom; `palette` red, green, blue
    bad,          // a palette image whose layout does not hold together: `why`
};

struct palette_pixels {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;
};

palette_read read_bmp_palette_pixels(const uint8_t* bytes, size_t length, palette_pixels& out, std::string& why);
palette_read read_png_palette_pixels(const uint8_t* bytes, size_t length, palette_pixels& out, std::string& why);
