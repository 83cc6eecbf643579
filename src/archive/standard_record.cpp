#include "archive/standard_record.h"

#include <cstring>
#include <initializer_list>

#include "archive/colour_expansion.h"
#include "archive/palette_image.h"
#include "archive/record_bounds.h"
#include "big_endian.h"

record_result copy_palette_image(archive_buffers& buffers, uint32_t palette_offset, uint32_t palette_count,
                                 uint64_t pixel_bytes, uint64_t pixel_reach) {
    if (palette_count > MOST_PALETTE_WORDS) return record_result::palette_too_long;
    if (!pixel_buffer_holds(pixel_reach)) return record_result::pixels_too_large;
    const uint64_t pixel_offset = palette_offset + 2 * uint64_t(palette_count);
    if (!record_holds(pixel_offset, pixel_bytes)) return record_result::past_record_end;
    std::memcpy(buffers.palette, buffers.record.data() + palette_offset, 2 * size_t(palette_count));
    std::memcpy(buffers.pixels.data(), buffers.record.data() + pixel_offset, size_t(pixel_bytes));
    return record_result::decoded;
}

record_result decode_standard_record(archive_buffers& buffers, picture& image) {
    const uint8_t* record = buffers.record.data();
    image.width = read_u16be(record + STANDARD_WIDTH_AT);
    image.height = read_u16be(record + STANDARD_HEIGHT_AT);
    const uint32_t depth = read_u16be(record + STANDARD_DEPTH_AT);
    const uint32_t palette_count = read_u16be(record + STANDARD_PALETTE_COUNT_AT);
    const uint64_t area = uint64_t(image.width) * image.height;

    for (picture_form form : {picture_form::palette_8, picture_form::palette_4}) {
        if (depth != depth_of(form)) continue;
        image.form = form;
        return copy_palette_image(buffers, STANDARD_HEADER_LENGTH, palette_count, record_pixel_bytes(form, area),
                                  pixel_buffer_bytes(form, area));
    }
    if (depth == depth_of(picture_form::direct)) {
        image.form = picture_form::direct;
        if (!pixel_buffer_holds(pixel_buffer_bytes(image.form, area))) return record_result::pixels_too_large;
        if (!record_holds(STANDARD_HEADER_LENGTH, record_pixel_bytes(image.form, area)))
            return record_result::past_record_end;
        expand_colour_words(record + STANDARD_HEADER_LENGTH, area, buffers.pixels.data());
        return record_result::decoded;
    }
    return record_result::not_this_kind;
}
