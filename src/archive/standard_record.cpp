// Standard image record:
//   bytes 0-1  width          16-bit big-endian
//   bytes 2-3  height         16-bit big-endian
//   bytes 4-5  depth          4, 8 or 24; any other value: not a standard record
//   bytes 6-7  palette count  colour words that follow (depths 4 and 8 only)
//   byte  8 .. palette        depths 4 and 8: palette count colour words
//   then       pixels         depth 8: width x height bytes
//                             depth 4: (width x height) / 2 bytes, two pixels a byte
//   byte  8 .. pixels         depth 24: width x height colour words, no palette
// Only the first palette-count entries of the palette table are replaced. Depth 24 is
// expanded here to 3-byte pixels (blue, green, red) in the pixel buffer, ready for the
// writer.
#include <cstring>

#include "archive/archive.h"
#include "archive/colour_expansion.h"
#include "big_endian.h"
#include "decoder_result.h"
#include "extraction_state.h"
#include "record_bounds.h"


int copy_palette_image(uint32_t palette_offset, uint32_t palette_count, uint64_t pixel_bytes, uint64_t pixel_reach) {
    if (palette_count > 256) return SKIP_PALETTE_TOO_LONG;
    if (!pixel_buffer_holds(pixel_reach)) return SKIP_PIXELS_TOO_LARGE;
    const uint64_t pixel_offset = palette_offset + 2 * uint64_t(palette_count);
    if (!record_holds(pixel_offset, pixel_bytes)) return SKIP_PAST_RECORD_END;
    std::memcpy(extraction.palette, extraction.record + palette_offset, 2 * size_t(palette_count));
    std::memcpy(extraction.pixels, extraction.record + pixel_offset, size_t(pixel_bytes));
    return DECODED;
}

int decode_standard_record() {
    const uint8_t* record = extraction.record;
    extraction.width = int32_t(read_u16be(record));
    extraction.height = int32_t(read_u16be(record + 2));
    uint32_t depth = read_u16be(record + 4);
    uint32_t palette_count = read_u16be(record + 6);
    uint64_t area = uint64_t(extraction.width) * uint64_t(extraction.height);

    if (depth == 8) {
        int result = copy_palette_image(8, palette_count, area, area);
        return result == DECODED ? 256 : result;
    }
    if (depth == 4) {
        // An odd pixel count puts the last pixel in the high nibble of one byte more.
        int result = copy_palette_image(8, palette_count, area / 2, (area + 1) / 2);
        return result == DECODED ? 16 : result;
    }
    if (depth == 24) {
        if (!pixel_buffer_holds(3 * area)) return SKIP_PIXELS_TOO_LARGE;
        if (!record_holds(8, 2 * area)) return SKIP_PAST_RECORD_END;
        expand_colour_words(record + 8, area, extraction.pixels);
        return DIRECT_COLOUR;
    }
    return NOT_STANDARD_RECORD;
}
