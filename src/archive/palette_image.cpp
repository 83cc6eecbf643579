#include "archive/palette_image.h"

#include <cstring>

#include "archive/record_bounds.h"

void load_palette_words(uint8_t* table, const uint8_t* words, uint32_t count) {
    if (count) std::memcpy(table, words, 2 * size_t(count));  // no palette may come with no words at all
}

record_result copy_palette_image(archive_buffers& buffers, uint32_t palette_offset, uint32_t palette_count,
                                 uint64_t pixel_bytes, uint64_t pixel_reach) {
    if (palette_count > PALETTE_WORDS) return record_result::palette_too_long;
    if (!pixel_buffer_holds(pixel_reach)) return record_result::pixels_too_large;
    const uint64_t pixel_offset = palette_offset + 2 * uint64_t(palette_count);
    if (!record_holds(pixel_offset, pixel_bytes)) return record_result::past_record_end;
    load_palette_words(buffers.palette, buffers.record.data() + palette_offset, palette_count);
    std::memcpy(buffers.pixels.data(), buffers.record.data() + pixel_offset, size_t(pixel_bytes));
    return record_result::decoded;
}
