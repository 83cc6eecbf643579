#include "archive/standard_record.h"

#include <cstring>

#include "archive/colour_expansion.h"
#include "archive/palette_image.h"
#include "archive/record_bounds.h"
#include "big_endian.h"

record_result copy_palette_image(archive_buffers& buffers, uint32_t palette_offset, uint32_t palette_count,
                                 uint64_t pixel_bytes, uint64_t pixel_reach) {
    if (palette_count > 256) return record_result::palette_too_long;
    if (!pixel_buffer_holds(pixel_reach)) return record_result::pixels_too_large;
    const uint64_t pixel_offset = palette_offset + 2 * uint64_t(palette_count);
    if (!record_holds(pixel_offset, pixel_bytes)) return record_result::past_record_end;
    std::memcpy(buffers.palette, buffers.record.data() + palette_offset, 2 * size_t(palette_count));
    std::memcpy(buffers.pixels.data(), buffers.record.data() + pixel_offset, size_t(pixel_bytes));
    return record_result::decoded;
}

record_result decode_standard_record(archive_buffers& buffers, picture& image) {
    const uint8_t* record = buffers.record.data();
    image.width = read_u16be(record);
    image.height = read_u16be(record + 2);
    const uint32_t depth = read_u16be(record + 4);
    const uint32_t palette_count = read_u16be(record + 6);
    const uint64_t area = uint64_t(image.width) * image.height;

    if (depth == 8) {
        image.form = picture_form::palette_8;
        return copy_palette_image(buffers, 8, palette_count, area, area);
    }
    if (depth == 4) {
        // An odd pixel count puts the last pixel in the high nibble of one byte more.
        image.form = picture_form::palette_4;
        return copy_palette_image(buffers, 8, palette_count, area / 2, (area + 1) / 2);
    }
    if (depth == 24) {
        image.form = picture_form::direct;
        if (!pixel_buffer_holds(3 * area)) return record_result::pixels_too_large;
        if (!record_holds(8, 2 * area)) return record_result::past_record_end;
        expand_colour_words(record + 8, area, buffers.pixels.data());
        return record_result::decoded;
    }
    return record_result::not_this_kind;
}
