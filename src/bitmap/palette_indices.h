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

// The chunks of a PNG file in order, up to IEND, each checked to lie within the file.
class png_chunks {
public:
    png_chunks(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
    // Whether the file starts with the PNG signature.
    bool is_png() const;
    // The next chunk; false at IEND or the file's end, and `cut()` when a chunk runs past it.
    bool next();
    bool cut() const { return cut_; }
    bool is(const char* type) const;
    const uint8_t* data() const { return bytes_ + at_ + 8; }
    uint64_t length() const { return chunk_; }

private:
    const uint8_t* bytes_;
    size_t length_;
    uint64_t at_ = 0, chunk_ = 0, next_ = 8;
    bool cut_ = false;
};

// Whether a PNG file holds what its header says and no more: every chunk within the file,
// and its pixels inflating to no more bytes than rows of its size take. A decoder that
// trusts the chunks' lengths, and grows its buffer while the pixels inflate, is handed
// the file only then. Any other file passes.
bool png_within_its_size(const uint8_t* bytes, size_t length, std::string& why);

palette_read read_bmp_palette_pixels(const uint8_t* bytes, size_t length, palette_pixels& out, std::string& why);
palette_read read_png_palette_pixels(const uint8_t* bytes, size_t length, palette_pixels& out, std::string& why);
