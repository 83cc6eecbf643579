// What is said of an entry, as data: a reason code and its numbers. The run words it,
// for one entry or for several in a row; nothing in the archive's code builds a sentence.
#pragma once

#include <cstdint>

#include "byte_source.h"

enum class note_code {
    none,
    // Its record, or a portrait's overlay record, was not read whole:
    index_cut,            // the archive ends inside its index, before the entry's
    overlay_index_cut,    // ... before the entry of its overlay record (own[0])
    repeats_unread,       // an entry of size 0 after a record that was not read
    read_error,           // `failure`
    ends_before,          // the archive ends before it: own[0] the offset; shared[0] the archive's length
    overlay_ends_before,  // ... before its overlay record: own[0] that entry, own[1] the offset; shared[0] as above
    ends_inside,          // the archive ends inside it: shared[0] the bytes read of shared[1]
    overlay_ends_inside,  // ... inside its overlay record, entry shared[2]
    // The same where the archive lies on a disc image cut short, which ends first:
    // shared[0] the bytes of the archive the image holds.
    image_ends_before,          // own[0] the offset
    image_overlay_ends_before,  // own[0] the overlay record's entry, own[1] the offset
    image_ends_inside,          // shared[1] the bytes read of shared[2]
    image_overlay_ends_inside,  // own[0] the overlay record's entry, shared[1] and shared[2] as above
    // A record of a known kind beyond the buffers:
    palette_too_long,
    past_record_end,
    pixels_too_large,
    // Its file:
    empty_picture,  // a PNG file cannot hold a picture of shared[0] x shared[1] pixels
};

struct entry_note {
    note_code code = note_code::none;
    uint64_t shared[3] = {};  // the same for every entry of a run said in one line
    uint64_t own[2] = {};     // said of one entry alone
    read_failure failure;     // for read_error
};

// Whether two entries in a row are said in one line: the same reason, with the same
// numbers where the line for several shows them.
inline bool same_run(const entry_note& a, const entry_note& b) {
    return a.code == b.code && a.shared[0] == b.shared[0] && a.shared[1] == b.shared[1] &&
           a.shared[2] == b.shared[2] && a.failure.error == b.failure.error &&
           a.failure.sector_known == b.failure.sector_known && a.failure.sector == b.failure.sector;
}
