// What a decoder made of the record in the record buffer.
#pragma once

enum class record_result {
    decoded,        // the picture is in the pixel buffer and the palette table
    not_this_kind,  // not a record of the decoder's kind: the standard decoder's -1
    // A record of a known kind that cannot be decoded within the buffers: no file is
    // written and one line on standard error says why. Nothing was copied.
    palette_too_long,  // palette count above 256
    past_record_end,   // data would be read from past the record buffer
    pixels_too_large,  // image does not fit the pixel buffer
};

inline const char* refusal_text(record_result result) {
    switch (result) {
    case record_result::palette_too_long: return "palette count above 256";
    case record_result::past_record_end: return "data runs past the end of the record buffer";
    case record_result::pixels_too_large: return "image does not fit the pixel buffer";
    default: return "undecodable record";
    }
}
