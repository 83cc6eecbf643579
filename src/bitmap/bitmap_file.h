// What the encoders and the writers share: the file built whole in memory, the
// little-endian fields, and the name it is published under.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extraction_state.h"

// Room for the largest file: a BMP's header, 256 palette entries, and rows holding at
// most the pixel buffer's bytes plus a high nibble (odd-width 4-bit rows) and three bytes
// of padding on each of at most 65,535 rows; a PNG of the same picture needs less.
constexpr uint64_t BITMAP_FILE_CAPACITY = 54 + 256 * 4 + PIXEL_BUFFER_SIZE + 4 * 65535;
extern uint8_t bitmap_file[BITMAP_FILE_CAPACITY];

void put_u16le(uint8_t* out, uint32_t value);
void put_u32le(uint8_t* out, uint32_t value);

// Sets extraction.output_name to output directory + prefix + entry code + ".BMP" (or
// ".PNG"); with a frame number f, + "_" + two hexadecimal digits before the extension.
void build_output_name(const char* prefix, int n, int frame = 0);
