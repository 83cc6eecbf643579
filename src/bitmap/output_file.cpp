// The output file: created, written and closed within one writer call. A failed
// creation or a failed write ends the run with status 1; a file that could not be
// written completely is removed rather than left looking like a picture.
#include <cstdio>

#include "bitmap/bitmap.h"
#include "extraction_state.h"
#include "run/run.h"

namespace {

// Holds the header and the palette; the pixel rows, larger, go straight through. A
// buffer of the tool's own, so the C library allocates none per file.
char output_buffer[8192];

}  // namespace

void create_output(const char* create_error_format) {
    extraction.output = std::fopen(extraction.output_name.c_str(), "wb");
    if (!extraction.output) {
        std::printf(create_error_format, extraction.output_name.c_str());
        end_process(1);
    }
    std::setvbuf(extraction.output, output_buffer, _IOFBF, sizeof output_buffer);
    extraction.output_failed = false;
}

void put_byte(int value) {
    if (std::fputc(value, extraction.output) == EOF) extraction.output_failed = true;
}

void put_u16le(uint32_t value) {
    put_byte(int(value & 0xFF));
    put_byte(int((value >> 8) & 0xFF));
}

void put_u32le(uint32_t value) {
    put_u16le(value & 0xFFFF);
    put_u16le(value >> 16);
}

void put_block(const void* bytes, size_t length) {
    if (std::fwrite(bytes, 1, length, extraction.output) != length) extraction.output_failed = true;
}

void close_output() {
    if (std::fclose(extraction.output) != 0) extraction.output_failed = true;
    extraction.output = nullptr;
    if (extraction.output_failed) {
        std::remove(extraction.output_name.c_str());
        std::printf("file write error![%s]\n", extraction.output_name.c_str());
        end_process(1);
    }
}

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
void put_bitmap_header(uint32_t file_size, uint32_t data_offset, int32_t width, int32_t height,
                       uint32_t bits_per_pixel, uint32_t colours_used) {
    put_byte('B');
    put_byte('M');
    put_u32le(file_size);
    put_u32le(0);
    put_u32le(data_offset);
    put_u32le(40);
    put_u32le(uint32_t(width));
    put_u32le(uint32_t(height));
    put_u16le(1);
    put_u16le(bits_per_pixel);
    put_u32le(0);
    put_u32le(0);
    put_u32le(0);
    put_u32le(0);
    put_u32le(colours_used);
    put_u32le(0);
}
