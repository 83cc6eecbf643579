// What an entry shows, as one 64-bit number: its kind and status, and for a picture its
// size, the colours of its palette and its pixels as its file shows them, and each of
// its other frames. The proof holds the new archive's entries to the numbers taken of
// the original's (or of what an edit asks), so that no archive need be read twice.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/shown_picture.h"
#include "archive/walk.h"
#include "entry_kind.h"

// Of an entry of `kind` that shows `picture` with these other frames (as drawn).
uint64_t shown_hash(entry_kind kind, const shown_picture& picture, const std::vector<std::vector<uint8_t>>& frames);

// Of the walk's current entry: its frames drawn onto `canvas` (of the pixel buffer's
// size).
uint64_t shown_hash(const archive_walk& walk, uint8_t* canvas);
