// BMP file header and info header, all numbers least significant byte first:
//
// Offset  Size  Field
//  0      2     'B' 'M'
//  2      4     file size
//  6      4     reserved, 0
// 10      4     offset of the pixel data
// 14      4     info header size, 40
// 18      4     width
// 22      4     height (positive: rows bottom-up)
// 26      2     planes, 1
// 28      2     bits per pixel: 8, 4 or 24
// 30      4     compression, 0
// 34      4     image size, 0
// 38, 42  4, 4  resolution, 0
// 46      4     colours used: the palette's entries, 0 for direct colour
// 50      4     colours important, 0
// 54            palette: blue, green, red, 0 for each entry
// then          the rows, bottom row first, each padded with zeros to a multiple of
//               four bytes
#include <cstring>

#include "bitmap/bmp_file.h"
#include "bitmap/picture_rows.h"
#include "big_endian.h"
#include "colour_word.h"
#include "little_endian.h"

namespace {

// A file's layout: its rows' bytes, stored with their padding, where they begin, its size.
struct bmp_layout {
    uint32_t row, stored, data_offset;
    uint64_t file_size;
};
bmp_layout layout_of(const picture& p) {
    bmp_layout l;
    l.row = row_length(p);
    l.stored = l.row + ((4 - (l.row & 3)) & 3);
    l.data_offset = 54 + 4 * p.palette_size;
    l.file_size = l.data_offset + uint64_t(l.stored) * p.height;
    return l;
}

// The headers and the palette, up to the pixels.
void put_head(const picture& p, const bmp_layout& l, uint8_t* out) {
    out[0] = 'B';
    out[1] = 'M';
    put_u32le(out + 2, uint32_t(l.file_size));
    put_u32le(out + 6, 0);
    put_u32le(out + 10, l.data_offset);
    put_u32le(out + 14, 40);
    put_u32le(out + 18, p.width);
    put_u32le(out + 22, p.height);
    put_u16le(out + 26, 1);
    put_u16le(out + 28, uint32_t(p.form));
    put_u32le(out + 30, 0);
    put_u32le(out + 34, 0);
    put_u32le(out + 38, 0);
    put_u32le(out + 42, 0);
    put_u32le(out + 46, p.palette_size);
    put_u32le(out + 50, 0);
    uint8_t* at = out + 54;
    for (uint32_t i = 0; i < p.palette_size; ++i, at += 4) {
        const uint32_t word = read_u16be(p.palette + 2 * i);
        at[0] = colour_blue(word);
        at[1] = colour_green(word);
        at[2] = colour_red(word);
        at[3] = 0;
    }
}

// Row y (0 the top) as stored, with its padding.
void put_stored_row(const picture& p, const bmp_layout& l, uint32_t y, uint8_t* out) {
    copy_row(p, y, out);
    std::memset(out + l.row, 0, l.stored - l.row);
}

}  // namespace

uint64_t encode_bmp(const picture& p, uint8_t* out, uint64_t capacity) {
    const bmp_layout l = layout_of(p);
    if (l.file_size > capacity) return 0;
    put_head(p, l, out);
    uint8_t* at = out + l.data_offset;
    for (uint32_t y = p.height; y-- > 0; at += l.stored) put_stored_row(p, l, y, at);
    return l.file_size;
}

bool is_bmp_file_of(const picture& p, const uint8_t* file, uint64_t length, uint8_t* scratch) {
    const bmp_layout l = layout_of(p);
    if (length != l.file_size) return false;
    put_head(p, l, scratch);
    if (std::memcmp(scratch, file, l.data_offset) != 0) return false;
    const uint8_t* at = file + l.data_offset;
    for (uint32_t y = p.height; y-- > 0; at += l.stored) {
        put_stored_row(p, l, y, scratch);
        if (std::memcmp(scratch, at, l.stored) != 0) return false;
    }
    return true;
}
