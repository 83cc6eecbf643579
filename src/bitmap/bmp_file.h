// The BMP encoder: the whole file built in memory from a picture.
#pragma once

#include <cstdint>

#include "picture.h"

// The file in `out`: its length, or 0 when it would take more than `capacity`.
uint64_t encode_bmp(const picture& p, uint8_t* out, uint64_t capacity);

// Room for the largest file of a picture whose pixels fit `pixel_bytes`: the header, 256
// palette entries, and rows holding at most those bytes plus a high nibble (odd-width
// 4-bit rows) and three bytes of padding on each of at most 65,535 rows; a PNG of the
// same picture needs less.
constexpr uint64_t bitmap_file_capacity(uint64_t pixel_bytes) { return 54 + 256 * 4 + pixel_bytes + 4 * 65535; }
