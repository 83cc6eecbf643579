// What the two writers share: the file built whole in memory, its header, its pixel
// rows, its name, and handing it to the platform layer to be published.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extraction_state.h"

// Room for the largest file: the header, 256 palette entries, and rows holding at most
// the pixel buffer's bytes plus a high nibble (odd-width 4-bit rows) and three bytes of
// padding on each of at most 65,535 rows.
constexpr uint64_t BITMAP_FILE_CAPACITY = 54 + 256 * 4 + PIXEL_BUFFER_SIZE + 4 * 65535;
extern uint8_t bitmap_file[BITMAP_FILE_CAPACITY];

void put_u16le(uint8_t* out, uint32_t value);
void put_u32le(uint8_t* out, uint32_t value);

// A row's length in the file: padded with zeros to a multiple of four bytes.
inline uint32_t stored_row_bytes(uint32_t row_bytes) { return row_bytes + ((4 - (row_bytes & 3)) & 3); }

// The 54 bytes of file header and info header shared by both writers.
void put_bitmap_header(uint8_t* out, uint32_t file_size, uint32_t data_offset, int32_t width, int32_t height,
                       uint32_t bits_per_pixel, uint32_t colours_used);

// The pixel rows, bottom row first, each followed by zeros up to a multiple of four
// bytes: rows of row_bytes bytes each, or 4-bit rows of an odd width repacked to start
// on a high nibble (the pixel buffer packs 4-bit pixels two to a byte without regard to
// rows). Return the end of what they wrote.
uint8_t* put_pixel_rows(uint8_t* out, const uint8_t* pixels, uint32_t row_bytes, uint32_t height);
uint8_t* put_odd_width_nibble_rows(uint8_t* out, const uint8_t* pixels, uint32_t width, uint32_t height);

// Sets extraction.output_name to output directory + prefix + entry code + ".BMP".
void build_output_name(const char* prefix, int n);

// Publishes the first `length` bytes of bitmap_file under extraction.output_name. A
// file that cannot be created prints `create_error_format` with the name, one that
// cannot be written completely "file write error![NAME]"; either ends the run with
// status 1.
void publish_bitmap(const char* create_error_format, uint64_t length);
