// Edited pictures of sheets and portraits taken apart into what their records hold. A
// composite's picture, and each of its other frames, is a background with the frames of
// two parts drawn over it; each pixel that changes goes to the layer that shows it: the
// background where no part's pixel covers it (so every frame that shows the background
// there changes with it), the part's frame where one does. A portrait's parts lie in an
// overlay record that several portraits share: a change to them changes those portraits
// too. Two given pictures that ask different values of one stored pixel are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"
#include "byte_source.h"
#include "archive/shown_picture.h"
#include "entry_kind.h"
#include "pack/edit.h"
#include "pack/inputs.h"

// One picture given for a composite entry: its frame (0 the entry's own picture), its
// pixels as palette indices, and the original's frame as the extraction draws it.
struct composite_picture {
    int frame = 0;
    std::string path;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> original;
    std::vector<std::string> said;  // said of the picture whether it is taken or not
};

// A composite entry pictures are given for, as the original holds it.
struct composite_job {
    int n = 0;
    entry_kind kind = entry_kind::sheet;
    shown_picture shown;  // its picture, with its palette
    uint8_t palette_table[PALETTE_TABLE_SIZE] = {};  // once it was decoded
    std::vector<composite_picture> pictures;
    uint64_t mapped = 0;  // pixels whose colours took the nearest the palette has
};

// What the walk of the original keeps of every portrait, for those an overlay record's
// change reaches: whether it is a picture, and its palette table once decoded.
struct portrait_state {
    bool picture = false;
    uint8_t palette_table[PALETTE_TABLE_SIZE] = {};
};

// The edits the jobs make: each composite's, each overlay record's, and each portrait's
// that changes with an overlay record it shares. False, with a line for each, when a
// picture cannot be taken apart.
bool make_composite_edits(const std::vector<composite_job>& jobs, byte_source& archive, const uint8_t* index_table,
                          const std::vector<portrait_state>& portraits, std::vector<entry_edit>& edits,
                          refused_pictures& refused);
