// The way back: a picture in a record's own terms, made into the bytes of a standard
// image record or of a raw screen, laid out as the decoders read them.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/shown_picture.h"
#include "picture.h"

// A picture as a record holds it: palette indices one a pixel, or colour words.
struct record_picture {
    uint32_t width = 0, height = 0;
    picture_form form = picture_form::palette_8;
    std::vector<uint16_t> palette;  // the record's palette words (palette forms)
    std::vector<uint8_t> indices;   // one palette index a pixel, rows top to bottom
    std::vector<uint16_t> colours;  // one colour word a pixel (direct colour)
};

enum class record_fit {
    fits,
    too_wide,          // width or height beyond the header's 16 bits
    palette_too_long,  // more than 256 palette words
    pixels_too_large,  // beyond the pixel buffer
    record_too_long,   // beyond the record buffer
};

// Whether a standard record of that picture decodes within the buffers.
record_fit standard_record_fit(picture_form form, uint32_t width, uint32_t height, uint64_t palette_count);

// What a record of that picture shows once decoded, by the decoders' own rules: its
// palette words over `table` (the palette table as the record finds it, 512 bytes of
// big-endian words; the words beyond the record's count stay), its pixels as the pixel
// buffer holds them (4-bit ones packed as the encoder packs them, colour words expanded
// as the decoder expands them), shown as its file shows it.
void show_record_picture(const record_picture& image, const uint8_t* table, shown_picture& out);

// The standard record: header, palette words, pixels. It must fit.
std::vector<uint8_t> encode_standard_record(const record_picture& image);
// The raw screen: 16 palette words and 320 x 240 4-bit pixels. Should the third palette
// word read as a standard record's depth, its unused top bit is set, so that the record
// is still taken for a screen and shows the same colour.
std::vector<uint8_t> encode_screen_record(const record_picture& image);
