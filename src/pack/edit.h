// An edited picture made into its entry's record: palette indices taken from the picture
// or found by colour, colours made colour words, and what the new record must decode to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/buffers.h"
#include "archive/shown_picture.h"
#include "bitmap/picture_reader.h"
#include "entry_kind.h"

// What the original archive shows of an entry a picture is given for.
struct original_entry {
    entry_kind kind = entry_kind::none;
    shown_picture shown;
    uint8_t palette_table[PALETTE_TABLE_SIZE] = {};  // the palette table once it was decoded
    uint32_t record_palette_count = 0;  // a standard record's own palette count
};

struct entry_edit {
    int entry = -1;
    std::string file;          // the picture's path as it was found (a composite's: its files)
    bool given = true;         // false: an entry that changes with an edit of another's record
    size_t pictures = 1;       // the files given for it
    bool changed = false;      // false: the entry shows what it showed
    bool palette_changed = false;
    std::vector<uint8_t> record;  // the entry's new record; empty when it keeps its own
    shown_picture expected;    // what the entry must decode to, when changed
    // A sheet's or a portrait's other frames, as drawn, when changed.
    std::vector<std::vector<uint8_t>> expected_frames;
    // Once the edit is made: what it must show as a number (shown_hash.h), and where its
    // record is kept until the new archive is written (the record and the pictures are
    // then let go).
    uint64_t expected_hash = 0;
    bool has_record = false;
    uint64_t stored = 0;
    uint32_t record_size = 0;
    std::vector<std::string> notes;  // said of the entry when it is replaced
    std::vector<int> sharing;        // the portraits a change to its shared parts changes too
    std::vector<std::string> said;   // said of the picture whether it is replaced or not
    std::string description;   // "8-bit, 320 x 240"
};

// Makes the edit of an entry of the standard kinds or a screen; a sheet's or a portrait's
// picture is taken only when it is the original's. With `nearest`, colours the entry's
// palette does not have take the nearest it has. False, with `refusal` saying why in a
// few words, when the picture cannot be that entry's.
bool make_edit(const user_picture& given, const original_entry& original, bool nearest, entry_edit& edit,
               std::string& refusal);

// A picture's palette indices by their colours: the original's index at each pixel
// (`shown`) where the colour is unchanged, else the lowest index of that colour among the
// first `colours`, else with `nearest` the nearest's (`mapped` counts those pixels);
// false, with `refusal` naming the first colour missing, otherwise.
bool indices_by_colour(const user_picture& given, const shown_picture& shown, uint32_t colours, bool nearest,
                       std::vector<uint8_t>& indices, uint64_t& mapped, std::string& refusal);
