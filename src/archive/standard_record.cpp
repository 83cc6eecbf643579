#include "archive/standard_record.h"

#include "archive/colour_expansion.h"
#include "archive/palette_image.h"
#include "archive/record_bounds.h"
#include "big_endian.h"

record_result decode_standard_record(archive_buffers& buffers, picture& image) {
    const uint8_t* record = buffers.record.data();
    image.width = read_u16be(record + STANDARD_WIDTH_AT);
    image.height = read_u16be(record + STANDARD_HEIGHT_AT);
    const uint32_t palette_count = read_u16be(record + STANDARD_PALETTE_COUNT_AT);
    const uint64_t area = uint64_t(image.width) * image.height;
    if (!form_of_depth(read_u16be(record + STANDARD_DEPTH_AT), image.form)) return record_result::not_this_kind;
    if (image.form != picture_form::direct)
        return copy_palette_image(buffers, STANDARD_HEADER_LENGTH, palette_count, record_pixel_bytes(image.form, area),
                                  pixel_buffer_bytes(image.form, area));
    if (!pixel_buffer_holds(pixel_buffer_bytes(image.form, area))) return record_result::pixels_too_large;
    if (!record_holds(STANDARD_HEADER_LENGTH, record_pixel_bytes(image.form, area))) return record_result::past_record_end;
    expand_colour_words(record + STANDARD_HEADER_LENGTH, area, buffers.pixels.data());
    return record_result::decoded;
}
