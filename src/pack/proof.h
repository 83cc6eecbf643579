// The proof of a new archive: it and the original decoded side by side with the code
// the extraction runs, entry by entry, so that the residue each entry leaves to the next
// is carried on both sides as the extraction carries it.
#pragma once

#include <string>
#include <vector>

#include "byte_source.h"
#include "pack/edit.h"

struct proof_difference {
    int entry = -1;
    bool edited = false;  // an edited entry that does not decode to its picture
    std::string what;     // how it differs, in a few words
};

// Every entry of `made` must show what `edits` expects of it (edits[n], when not null
// and changed) or what `original` shows: its picture, its other frames, whether it has
// one at all. The differences go to `differences`; false when there are any, or when
// the buffers cannot be had.
bool prove_new_archive(byte_source& original, byte_source& made, const std::vector<const entry_edit*>& edits,
                       std::vector<proof_difference>& differences);
