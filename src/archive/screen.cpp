#include "archive/screen.h"

#include <cstring>

record_result decode_screen(archive_buffers& buffers, picture& image) {
    std::memcpy(buffers.palette, buffers.record.data(), SCREEN_PIXELS_AT);
    image.width = SCREEN_WIDTH;
    image.height = SCREEN_HEIGHT;
    image.form = picture_form::palette_4;
    std::memcpy(buffers.pixels.data(), buffers.record.data() + SCREEN_PIXELS_AT, SCREEN_PIXEL_BYTES);
    return record_result::decoded;
}
