// Results of the record decoders and compositors.
#pragma once

// decode_standard_record: 256 or 16 (palette size), DIRECT_COLOUR, or NOT_STANDARD_RECORD.
constexpr int DIRECT_COLOUR = 0x7FFF;
constexpr int NOT_STANDARD_RECORD = -1;

// The special-entry handlers return DECODED when the image is ready to be written.
constexpr int DECODED = 0;

// A record of a known kind that cannot be decoded within the buffers: no file is written
// and one line on standard error says why. Kept apart from NOT_STANDARD_RECORD, which
// only means "not this kind of record".
constexpr int SKIP_PALETTE_TOO_LONG = -2;   // palette count above 256
constexpr int SKIP_PAST_RECORD_END = -3;    // data would be read from past the record buffer
constexpr int SKIP_PIXELS_TOO_LARGE = -4;   // image does not fit the pixel buffer
// The entry's record (or a portrait's overlay record) was not read: a read error, an
// archive that ends before the record or inside its index, or a size-0 entry repeating
// such a record. Why is in extraction.read_problem; the run ends with status 1.
constexpr int SKIP_RECORD_UNREAD = -5;

inline const char* skip_reason(int result) {
    switch (result) {
    case SKIP_PALETTE_TOO_LONG: return "palette count above 256";
    case SKIP_PAST_RECORD_END: return "data runs past the end of the record buffer";
    case SKIP_PIXELS_TOO_LARGE: return "image does not fit the pixel buffer";
    default: return "undecodable record";
    }
}
