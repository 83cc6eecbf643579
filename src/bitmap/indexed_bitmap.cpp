// Palette BMP: header, P palette entries (blue, green, red, 0), then the rows bottom-up,
// each padded with zeros to a multiple of four bytes.
//   P = 256: 8 bits a pixel, rows of width bytes.
//   P = 16:  4 bits a pixel, rows of (width + 1) / 2 bytes.
// The pixel buffer packs 4-bit pixels two to a byte without regard to rows, so for an
// odd width every other row starts on a low nibble; such rows are repacked to start on
// a high nibble, the last low nibble 0, as BMP readers expect.
#include "bitmap/bitmap.h"
#include "bitmap/bitmap_file.h"
#include "big_endian.h"
#include "colour_word.h"
#include "extraction_state.h"

void write_indexed_bitmap(const char* prefix, int n, int palette_size) {
    build_output_name(prefix, n);

    const uint32_t width = uint32_t(extraction.width);
    const uint32_t height = uint32_t(extraction.height);
    const bool four_bit = palette_size != 256;
    const uint32_t row_bytes = four_bit ? (width + 1) / 2 : width;
    const uint32_t data_offset = uint32_t(palette_size) * 4 + 54;
    const uint64_t file_size = data_offset + uint64_t(stored_row_bytes(row_bytes)) * height;
    if (file_size > BITMAP_FILE_CAPACITY) return report_skipped(prefix, n, "image does not fit the pixel buffer");

    put_bitmap_header(bitmap_file, uint32_t(file_size), data_offset, extraction.width, extraction.height,
                      four_bit ? 4 : 8, uint32_t(palette_size));
    uint8_t* out = bitmap_file + 54;
    for (int i = 0; i < palette_size; ++i, out += 4) {
        uint32_t word = read_u16be(extraction.palette + 2 * i);
        out[0] = colour_blue(word);
        out[1] = colour_green(word);
        out[2] = colour_red(word);
        out[3] = 0;
    }
    if (four_bit && width % 2 != 0)
        put_odd_width_nibble_rows(out, extraction.pixels, width, height);
    else
        put_pixel_rows(out, extraction.pixels, row_bytes, height);
    publish_bitmap("file create errror.[%s]\n", file_size);
}
