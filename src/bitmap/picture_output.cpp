// The current image of the extraction state as a picture, written as a BMP or a PNG
// file through the one publishing path, or recorded for the listing.
#include <cstdio>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_file.h"
#include "bitmap/gallery.h"
#include "bitmap/picture.h"
#include "end_process.h"
#include "extraction_state.h"
#include "platform/platform.h"

uint8_t bitmap_file[BITMAP_FILE_CAPACITY];

namespace {

picture current_image(int form, uint32_t palette_size) {
    picture p;
    p.width = uint32_t(extraction.width);
    p.height = uint32_t(extraction.height);
    p.form = form;
    p.palette_size = palette_size;
    p.palette = extraction.palette;
    p.pixels = extraction.pixels;
    return p;
}

// Publishes the first `length` bytes of bitmap_file under extraction.output_name. A
// file that cannot be created prints `create_error_format` with the name, one that
// cannot be written completely "file write error![NAME]"; either ends the run with
// status 1, with the system's reason on standard error.
void publish(const char* create_error_format, uint64_t length) {
    const int result = publish_file(extraction.output_name, bitmap_file, size_t(length));
    if (result == PUBLISHED) return;
    const char* name = extraction.output_name.c_str();
    std::printf(result == CREATE_FAILED ? create_error_format : "file write error![%s]\n", name);
    std::fflush(stdout);
    std::fprintf(stderr, "tivoka: cannot %s %s: %s\n", result == CREATE_FAILED ? "create" : "write", name,
                 publish_failure_reason());
    end_process(1);
}

void write_picture(const char* prefix, int n, int frame, const picture& p, const char* create_error_format) {
    // A PNG file cannot hold a picture without pixels.
    const bool empty = p.width == 0 || p.height == 0;
    if (extraction.gallery) record_for_gallery(n, frame, p.width, p.height, !(empty && extraction.png_files));
    if (extraction.png_files && empty) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "empty picture (%u x %u)", p.width, p.height);
        return report_skipped(prefix, n, reason);
    }
    if (frame == 0) extraction.entry.written = true;
    if (extraction.listing) return;
    const uint64_t length = extraction.png_files ? encode_png(p, bitmap_file, BITMAP_FILE_CAPACITY)
                                                 : encode_bmp(p, bitmap_file, BITMAP_FILE_CAPACITY);
    if (length == 0) {
        extraction.entry.written = false;
        return report_skipped(prefix, n, "image does not fit the pixel buffer");
    }
    build_output_name(prefix, n, frame);
    publish(create_error_format, length);
}

}  // namespace

void write_indexed_bitmap(const char* prefix, int n, int palette_size) {
    const picture p = current_image(palette_size == 256 ? FORM_PALETTE_8 : FORM_PALETTE_4, uint32_t(palette_size));
    write_picture(prefix, n, 0, p, "file create errror.[%s]\n");
}

void write_direct_bitmap(const char* prefix, int n) {
    write_picture(prefix, n, 0, current_image(FORM_DIRECT, 0), "file create error![%s]\n");
}

void write_frame_bitmap(const char* prefix, int n, int frame, const uint8_t* pixels) {
    picture p = current_image(FORM_PALETTE_8, 256);
    p.pixels = pixels;
    write_picture(prefix, n, frame, p, "file create errror.[%s]\n");
}
