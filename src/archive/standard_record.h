// Standard image record:
//   bytes 0-1  width          16-bit big-endian
//   bytes 2-3  height         16-bit big-endian
//   bytes 4-5  depth          4, 8 or 24; any other value: not a standard record
//   bytes 6-7  palette count  colour words that follow (depths 4 and 8 only)
//   byte  8 .. palette        depths 4 and 8: palette count colour words
//   then       pixels         depth 8: width x height bytes
//                             depth 4: (width x height) / 2 bytes, two pixels a byte
//   byte  8 .. pixels         depth 24: width x height colour words, no palette
#pragma once

#include "archive/buffers.h"
#include "archive/record_result.h"
#include <initializer_list>

#include "picture.h"

// Where the header's fields lie; the decoder and the encoder both read them from here.
constexpr uint32_t STANDARD_WIDTH_AT = 0;
constexpr uint32_t STANDARD_HEIGHT_AT = 2;
constexpr uint32_t STANDARD_DEPTH_AT = 4;
constexpr uint32_t STANDARD_PALETTE_COUNT_AT = 6;
constexpr uint32_t STANDARD_HEADER_LENGTH = 8;

// The depth field's value for each form.
constexpr uint32_t depth_of(picture_form form) { return uint32_t(form); }

// The form a depth field marks: false for a depth no standard record has, which makes
// the record one of another kind (a screen's third palette word may read as one).
constexpr bool form_of_depth(uint32_t depth, picture_form& form) {
    for (picture_form f : {picture_form::palette_8, picture_form::palette_4, picture_form::direct})
        if (depth == depth_of(f)) {
            form = f;
            return true;
        }
    return false;
}

// The bytes of pixels a record of that form holds, and the bytes the pixel buffer must
// hold for them: an odd count of 4-bit pixels puts its last in a byte the record does
// not hold.
constexpr uint64_t record_pixel_bytes(picture_form form, uint64_t area) {
    return form == picture_form::palette_8 ? area : form == picture_form::palette_4 ? area / 2 : 2 * area;
}
constexpr uint64_t pixel_buffer_bytes(picture_form form, uint64_t area) {
    return form == picture_form::palette_8 ? area : form == picture_form::palette_4 ? (area + 1) / 2 : 3 * area;
}

// Width and height are the picture's before the depth is looked at, so a record of
// another kind leaves its first four bytes there too. The form is the depth's: 8-bit
// and 4-bit palette pictures of all 256 or 16 entries, whatever the palette count, or
// direct colour, expanded here to 3-byte pixels (blue, green, red) in the pixel buffer.
record_result decode_standard_record(archive_buffers& buffers, picture& image);
