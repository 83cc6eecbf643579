// The proof of a new archive: it is walked with the code the extraction runs, entry by
// entry, so that the residue each entry leaves to the next is carried as the extraction
// carries it, and each entry from the first that may differ on must show what the
// original showed, or what its edit asks, as numbers taken when the edits were made
// (shown_hash.h): the original is not read again. Only when that fails is the original
// walked again beside it, to say how each entry differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "byte_source.h"
#include "pack/edit.h"

struct proof_difference {
    int entry = -1;
    bool edited = false;  // an edited entry that does not decode to its picture
    std::string what;     // how it differs, in a few words
};

// Whether every entry of `made` from `from` on shows `expected[n]`; the entries that do
// not go to `differing`. False too when the new archive cannot be read or decoded
// (`unreadable`).
bool prove_by_hashes(byte_source& made, const std::vector<uint64_t>& expected, int from, std::vector<int>& differing,
                     bool& unreadable);

// How the entries of `made` differ: from the original beside it (`original`), entry by
// entry, or of an edited one (`edits[n]` changed), that it does not show its picture.
void describe_differences(byte_source& original, byte_source& made, const std::vector<const entry_edit*>& edits,
                          const std::vector<int>& differing, std::vector<proof_difference>& differences);
