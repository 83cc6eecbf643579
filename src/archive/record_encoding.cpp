#include "archive/record_encoding.h"

#include <algorithm>
#include <cstring>

#include "archive/colour_expansion.h"
#include "archive/palette_image.h"
#include "archive/record_bounds.h"
#include "archive/screen.h"
#include "archive/standard_record.h"
#include "big_endian.h"

namespace {

void put_u16be_at(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

// Indices packed two a byte, high nibble first, without regard to rows. An odd last
// pixel takes the high nibble of one byte more, which the record holds though the
// decoder does not read it, so that every pixel is in the record.
void put_nibbles(uint8_t* out, const std::vector<uint8_t>& indices, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) put_nibble(out, i, indices[i]);
}

void put_words(uint8_t* out, const std::vector<uint16_t>& words, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = uint8_t(words[i] >> 8);
        out[2 * i + 1] = uint8_t(words[i]);
    }
}

// The pixel bytes the encoder writes: for 4-bit pixels, one more for an odd last pixel.
uint64_t encoded_pixel_bytes(picture_form form, uint64_t area) {
    return form == picture_form::palette_4 ? (area + 1) / 2 : record_pixel_bytes(form, area);
}

}  // namespace

record_fit standard_record_fit(picture_form form, uint32_t width, uint32_t height, uint64_t palette_count) {
    if (width > 0xFFFF || height > 0xFFFF) return record_fit::too_wide;
    if (palette_count > PALETTE_WORDS) return record_fit::palette_too_long;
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
    put_words(out.data() + STANDARD_HEADER_LENGTH, image.palette, palette_count);
    switch (image.form) {
    case picture_form::palette_8:
        std::copy(image.indices.begin(), image.indices.begin() + ptrdiff_t(area), out.begin() + ptrdiff_t(pixels_at));
        break;
    case picture_form::palette_4: put_nibbles(out.data() + pixels_at, image.indices, area); break;
    case picture_form::direct: put_words(out.data() + pixels_at, image.colours, size_t(area)); break;
    }
    return out;
}

void show_record_picture(const record_picture& image, const uint8_t* table, shown_picture& out) {
    const uint64_t area = uint64_t(image.width) * image.height;
    uint8_t palette[PALETTE_TABLE_SIZE];
    std::memcpy(palette, table, sizeof palette);
    std::vector<uint8_t> words(2 * image.palette.size());
    put_words(words.data(), image.palette, image.palette.size());
    if (image.form != picture_form::direct) load_palette_words(palette, words.data(), uint32_t(image.palette.size()));
    std::vector<uint8_t> pixels(size_t(pixel_buffer_bytes(image.form, area)));
    switch (image.form) {
    case picture_form::palette_8: std::copy(image.indices.begin(), image.indices.begin() + ptrdiff_t(area), pixels.begin()); break;
    case picture_form::palette_4: put_nibbles(pixels.data(), image.indices, area); break;
    case picture_form::direct: {
        std::vector<uint8_t> colour_words(size_t(2 * area));
        put_words(colour_words.data(), image.colours, size_t(area));
        expand_colour_words(colour_words.data(), area, pixels.data());
        break;
    }
    }
    picture shown;
    shown.width = image.width;
    shown.height = image.height;
    shown.form = image.form;
    shown.palette_size = palette_size_of(image.form);
    shown.palette = palette;
    shown.pixels = pixels.data();
    show_picture(shown, out);
}

std::vector<uint8_t> encode_screen_record(const record_picture& image) {
    std::vector<uint8_t> out(SCREEN_RECORD_LENGTH);
    put_words(out.data(), image.palette, SCREEN_COLOURS);
    picture_form taken_for;
    if (form_of_depth(read_u16be(out.data() + STANDARD_DEPTH_AT), taken_for)) out[STANDARD_DEPTH_AT] |= 0x80;
    put_nibbles(out.data() + SCREEN_PIXELS_AT, image.indices, uint64_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    return out;
}
