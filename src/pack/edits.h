// The edits of the pictures given, made against the original as the extraction walks
// it, a picture after another: each read, compared with what its entry shows, and left
// (unchanged) or made its entry's record, kept in the record spill, so that no number
// of pictures or edits is held at once. A sheet's and a portrait's pictures and frames
// are taken apart into their records as soon as every portrait that shares their parts
// has been walked.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_source.h"
#include "pack/edit.h"
#include "pack/inputs.h"
#include "pack/picture_prefetch.h"
#include "pack/record_spill.h"

struct edit_results {
    std::vector<entry_edit> edits;   // in entry order; each changed one's record in the spill
    // What each entry shows, from `hashed_from` on: the original's, or what its edit asks.
    // No entry before it differs: its record and all it inherits are the original's.
    std::vector<uint64_t> expected;
    int hashed_from = ENTRY_COUNT;
    int first_changed = ENTRY_COUNT;  // the first entry whose record or residue changes
    bool changed = false;
    bool spill_failed = false;        // a record could not be kept: the spill's error
};

// Walks the original (`source`) as the extraction does and makes each picture given its
// entry's edit. False, with a line for each picture that cannot be taken, or with none
// when the source cannot be read (its failure() says why) or a record cannot be kept.
// The pictures' files are those `prefetch` reads of `given`.
bool make_edits(byte_source& source, const std::vector<given_picture>& given, picture_prefetch& prefetch, bool nearest,
                record_spill& spill, edit_results& out, refused_pictures& refused);
