// 24-bit BMP: header, then the rows bottom-up, 3 bytes a pixel (blue, green, red) as
// the decoder expanded them into the pixel buffer, each row padded with zeros to a
// multiple of four bytes.
#include "bitmap/bitmap.h"
#include "bitmap/bitmap_file.h"
#include "extraction_state.h"

void write_direct_bitmap(const char* prefix, int n) {
    build_output_name(prefix, n);
    const uint32_t row_bytes = 3 * uint32_t(extraction.width);
    const uint32_t height = uint32_t(extraction.height);
    const uint64_t file_size = uint64_t(stored_row_bytes(row_bytes)) * height + 54;
    if (file_size > BITMAP_FILE_CAPACITY) return report_skipped(prefix, n, "image does not fit the pixel buffer");

    put_bitmap_header(bitmap_file, uint32_t(file_size), 54, extraction.width, extraction.height, 24, 0);
    put_pixel_rows(bitmap_file + 54, extraction.pixels, row_bytes, height);
    publish_bitmap("file create error![%s]\n", file_size);
}
