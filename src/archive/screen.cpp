#include "archive/screen.h"

#include <cstring>

record_result decode_screen(archive_buffers& buffers, picture& image) {
    std::memcpy(buffers.palette, buffers.record.data(), 32);
    image.width = SCREEN_WIDTH;
    image.height = SCREEN_HEIGHT;
    image.form = picture_form::palette_4;
    std::memcpy(buffers.pixels.data(), buffers.record.data() + 32, SCREEN_WIDTH * SCREEN_HEIGHT / 2);
    return record_result::decoded;
}
