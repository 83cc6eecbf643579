// What a decoder made of the record in the record buffer.
#pragma once

enum class record_result {
    decoded,        // the picture is in the pixel buffer and the palette table
    not_this_kind,  // not a record of the decoder's kind: the entry's number decides
    // A record of a known kind that cannot be decoded within the buffers: no file is
    // written and a line says why. Nothing was copied.
    palette_too_long,  // palette count above 256
    past_record_end,   // data would be read from past the record buffer
    pixels_too_large,  // the picture does not fit the pixel buffer
};
