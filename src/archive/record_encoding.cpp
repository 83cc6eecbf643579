#include "archive/record_encoding.h"

#include <initializer_list>

#include <algorithm>

#include "archive/record_bounds.h"
#include "archive/screen.h"
#include "archive/standard_record.h"

namespace {

void put_u16be_at(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

// Indices packed two a byte, high nibble first, without regard to rows. An odd last
// pixel takes the high nibble of one byte more, which the record holds though the
// decoder does not read it, so that every pixel is in the record.
void put_nibbles(std::vector<uint8_t>& out, size_t at, const std::vector<uint8_t>& indices, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) out[at + i / 2] |= uint8_t((indices[i] & 15) << (i % 2 ? 0 : 4));
}

// The pixel bytes the encoder writes: for 4-bit pixels, one more for an odd last pixel.
uint64_t encoded_pixel_bytes(picture_form form, uint64_t area) {
    return form == picture_form::palette_4 ? (area + 1) / 2 : record_pixel_bytes(form, area);
}

}  // namespace

const char* record_fit_text(record_fit fit) {
    switch (fit) {
    case record_fit::too_wide: return "a record's width and height are at most 65535";
    case record_fit::palette_too_long: return "a record's palette holds at most 256 colours";
    case record_fit::pixels_too_large: return "its pixels would not fit the pixel buffer of 307200 bytes";
    case record_fit::record_too_long: return "its record would not fit the record buffer of 167168 bytes";
    default: return "it fits";
    }
}

record_fit standard_record_fit(picture_form form, uint32_t width, uint32_t height, uint64_t palette_count) {
    if (width > 0xFFFF || height > 0xFFFF) return record_fit::too_wide;
    if (palette_count > MOST_PALETTE_WORDS) return record_fit::palette_too_long;
    const uint64_t area = uint64_t(width) * height;
    if (!pixel_buffer_holds(pixel_buffer_bytes(form, area))) return record_fit::pixels_too_large;
    const uint64_t palette_bytes = form == picture_form::direct ? 0 : 2 * palette_count;
    if (!record_holds(STANDARD_HEADER_LENGTH + palette_bytes, encoded_pixel_bytes(form, area)))
        return record_fit::record_too_long;
    return record_fit::fits;
}

std::vector<uint8_t> encode_standard_record(const record_picture& image) {
    const uint64_t area = uint64_t(image.width) * image.height;
    const size_t palette_count = image.form == picture_form::direct ? 0 : image.palette.size();
    const size_t pixels_at = STANDARD_HEADER_LENGTH + 2 * palette_count;
    std::vector<uint8_t> out(pixels_at + size_t(encoded_pixel_bytes(image.form, area)));
    put_u16be_at(out, STANDARD_WIDTH_AT, image.width);
    put_u16be_at(out, STANDARD_HEIGHT_AT, image.height);
    put_u16be_at(out, STANDARD_DEPTH_AT, depth_of(image.form));
    put_u16be_at(out, STANDARD_PALETTE_COUNT_AT, uint32_t(palette_count));
    for (size_t i = 0; i < palette_count; ++i) put_u16be_at(out, STANDARD_HEADER_LENGTH + 2 * i, image.palette[i]);
    switch (image.form) {
    case picture_form::palette_8:
        std::copy(image.indices.begin(), image.indices.begin() + ptrdiff_t(area), out.begin() + ptrdiff_t(pixels_at));
        break;
    case picture_form::palette_4: put_nibbles(out, pixels_at, image.indices, area); break;
    case picture_form::direct:
        for (uint64_t i = 0; i < area; ++i) put_u16be_at(out, pixels_at + 2 * i, image.colours[i]);
        break;
    }
    return out;
}

std::vector<uint8_t> encode_screen_record(const record_picture& image) {
    std::vector<uint8_t> out(SCREEN_RECORD_LENGTH);
    for (uint32_t i = 0; i < SCREEN_COLOURS; ++i) put_u16be_at(out, 2 * i, image.palette[i]);
    const uint32_t depth = uint32_t(out[STANDARD_DEPTH_AT]) << 8 | out[STANDARD_DEPTH_AT + 1];
    for (picture_form form : {picture_form::palette_8, picture_form::palette_4, picture_form::direct})
        if (depth == depth_of(form)) out[STANDARD_DEPTH_AT] |= 0x80;
    put_nibbles(out, SCREEN_PIXELS_AT, image.indices, uint64_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    return out;
}
