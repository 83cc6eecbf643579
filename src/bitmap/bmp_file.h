// The BMP encoder: the whole file built in memory from a picture.
#pragma once

#include <cstdint>

#include "picture.h"

// The file in `out`: its length, or 0 when it would take more than `capacity`.
uint64_t encode_bmp(const picture& p, uint8_t* out, uint64_t capacity);

// Whether `file` is byte for byte the file encode_bmp() makes of `p`, made a row at a
// time in `scratch` (room for the headers, the palette and one row).
bool is_bmp_file_of(const picture& p, const uint8_t* file, uint64_t length, uint8_t* scratch);

// Room for the largest file of a picture whose pixels fit `pixel_bytes`: the header, 256
// palette entries, and rows holding at most those bytes plus a high nibble (odd-width
// 4-bit rows) and three bytes of padding on each of at most 65,535 rows; a PNG of the
// same picture needs less.
constexpr uint64_t bitmap_file_capacity(uint64_t pixel_bytes) { return 54 + 256 * 4 + pixel_bytes + 4 * 65535; }
