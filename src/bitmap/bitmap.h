// Naming and writing of the BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the current image as a 4-bit (palette_size 16) or 8-bit (256) BMP file.
void write_indexed_bitmap(const char* prefix, int n, int palette_size);

// Expands the pixel buffer's colour words in place to 3-byte pixels, then writes a
// 24-bit BMP file. The pixel buffer holds the expanded pixels afterwards.
void write_direct_bitmap(const char* prefix, int n);

// The directory the files go to (with its trailing separator, or empty).
void set_output_directory(const std::string& directory);

// Sets extraction.output_name to output directory + prefix + entry code + ".BMP".
void build_output_name(const char* prefix, int n);

// One line on standard error: the entry's file was not written, and why.
void report_skipped(const char* prefix, int n, int result);

// The output file's lifetime and its bytes, all least significant byte first.
void create_output(const char* create_error_format);
void put_byte(int value);
void put_u16le(uint32_t value);
void put_u32le(uint32_t value);
void put_block(const void* bytes, size_t length);
void close_output();

// A row's length in the file: padded with zeros to a multiple of four bytes.
inline uint32_t stored_row_bytes(uint32_t row_bytes) { return row_bytes + ((4 - (row_bytes & 3)) & 3); }

// The pixel rows, bottom-up and padded, in one write: rows of row_bytes bytes each,
// or 4-bit rows of an odd width repacked to start on a high nibble (the pixel buffer
// packs 4-bit pixels two to a byte without regard to rows).
void put_pixel_rows(const uint8_t* pixels, uint32_t row_bytes, uint32_t height);
void put_odd_width_nibble_rows(const uint8_t* pixels, uint32_t width, uint32_t height);

// The 54 bytes of file header and info header shared by both writers.
void put_bitmap_header(uint32_t file_size, uint32_t data_offset, int32_t width, int32_t height,
                       uint32_t bits_per_pixel, uint32_t colours_used);
