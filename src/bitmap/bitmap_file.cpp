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
// 28      2     bits per pixel
// 30      4     compression, 0
// 34      4     image size, 0
// 38, 42  4, 4  resolution, 0
// 46      4     colours used
// 50      4     colours important, 0
#include <cstdio>
#include <cstring>

#include "bitmap/bitmap_file.h"
#include "end_process.h"
#include "extraction_state.h"
#include "platform/platform.h"

uint8_t bitmap_file[BITMAP_FILE_CAPACITY];

void put_u16le(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}

void put_u32le(uint8_t* out, uint32_t value) {
    put_u16le(out, value & 0xFFFF);
    put_u16le(out + 2, value >> 16);
}

void put_bitmap_header(uint8_t* out, uint32_t file_size, uint32_t data_offset, int32_t width, int32_t height,
                       uint32_t bits_per_pixel, uint32_t colours_used) {
    out[0] = 'B';
    out[1] = 'M';
    put_u32le(out + 2, file_size);
    put_u32le(out + 6, 0);
    put_u32le(out + 10, data_offset);
    put_u32le(out + 14, 40);
    put_u32le(out + 18, uint32_t(width));
    put_u32le(out + 22, uint32_t(height));
    put_u16le(out + 26, 1);
    put_u16le(out + 28, bits_per_pixel);
    put_u32le(out + 30, 0);
    put_u32le(out + 34, 0);
    put_u32le(out + 38, 0);
    put_u32le(out + 42, 0);
    put_u32le(out + 46, colours_used);
    put_u32le(out + 50, 0);
}

namespace {

uint8_t nibble(const uint8_t* pixels, uint64_t pixel) {
    uint8_t byte = pixels[pixel / 2];
    return pixel % 2 == 0 ? uint8_t(byte >> 4) : uint8_t(byte & 15);
}

}  // namespace

uint8_t* put_pixel_rows(uint8_t* out, const uint8_t* pixels, uint32_t row_bytes, uint32_t height) {
    const uint32_t stored = stored_row_bytes(row_bytes);
    for (uint32_t y = height; y-- > 0; out += stored) {
        std::memcpy(out, pixels + uint64_t(y) * row_bytes, row_bytes);
        std::memset(out + row_bytes, 0, stored - row_bytes);
    }
    return out;
}

uint8_t* put_odd_width_nibble_rows(uint8_t* out, const uint8_t* pixels, uint32_t width, uint32_t height) {
    const uint32_t row_bytes = (width + 1) / 2;
    const uint32_t stored = stored_row_bytes(row_bytes);
    for (uint32_t y = height; y-- > 0; out += stored) {
        const uint64_t first = uint64_t(y) * width;
        for (uint32_t i = 0; i < row_bytes; ++i) {
            uint8_t high = nibble(pixels, first + 2 * uint64_t(i));
            uint8_t low = 2 * i + 1 < width ? nibble(pixels, first + 2 * uint64_t(i) + 1) : 0;
            out[i] = uint8_t(high << 4 | low);
        }
        std::memset(out + row_bytes, 0, stored - row_bytes);
    }
    return out;
}

void publish_bitmap(const char* create_error_format, uint64_t length) {
    const int result = publish_file(extraction.output_name, bitmap_file, size_t(length));
    if (result == PUBLISHED) return;
    const char* name = extraction.output_name.c_str();
    std::printf(result == CREATE_FAILED ? create_error_format : "file write error![%s]\n", name);
    std::fflush(stdout);
    std::fprintf(stderr, "tivoka: cannot %s %s: %s\n", result == CREATE_FAILED ? "create" : "write", name,
                 publish_failure_reason());
    end_process(1);
}
