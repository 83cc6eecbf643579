#include "pack/edit.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "archive/record_encoding.h"
#include "archive/screen.h"
#include "big_endian.h"
#include "colour_word.h"
#include "picture.h"
#include "cli/messages.h"
#include "pack/text.h"

namespace {

uint32_t key_of(const uint8_t* rgb) { return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]; }

// The entry's palette entry nearest to a colour, by the distance of red, green and blue,
// ties to the lower index.
uint8_t nearest_index(const uint8_t* rgb, const shown_picture& shown, uint32_t colours) {
    uint32_t best = 0;
    uint64_t best_distance = UINT64_MAX;
    for (uint32_t i = 0; i < colours; ++i) {
        uint64_t distance = 0;
        for (int c = 0; c < 3; ++c) {
            const int64_t d = int64_t(rgb[c]) - shown.palette[3 * i + c];
            distance += uint64_t(d * d);
        }
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return uint8_t(best);
}

// Which of a palette picture's entries its pixels use: a palette is the colours the
// pixels use, and an entry no pixel uses is not part of the picture.
std::vector<bool> used_entries(const user_picture& given) {
    std::vector<bool> used(given.palette_entries(), false);
    for (const uint8_t index : given.indices)
        if (index < used.size()) used[index] = true;
    return used;
}

// Whether a palette picture is a palette edit: the file holds as many palette entries as
// the entry shows, and a pixel uses one of a colour the entry's palette does not have (a
// palette editor's change). A palette of another length, or whose used colours are the
// entry's in another order, is an editor's own arrangement of the colours it saves, as
// is one padded with colours no pixel uses.
bool is_palette_edit(const user_picture& given, const shown_picture& shown, uint32_t colours) {
    if (!given.indexed || given.palette_entries() != colours) return false;
    std::unordered_map<uint32_t, bool> in;
    for (uint32_t i = 0; i < colours; ++i) in[key_of(&shown.palette[3 * i])] = true;
    const std::vector<bool> used = used_entries(given);
    for (uint32_t i = 0; i < colours; ++i)
        if (used[i] && !in.count(key_of(&given.palette[3 * i]))) return true;
    return false;
}

}  // namespace

bool indices_by_colour(const user_picture& given, const shown_picture& shown, uint32_t colours, bool nearest,
                       std::vector<uint8_t>& indices, uint64_t& mapped, std::string& refusal) {
    const uint64_t area = uint64_t(given.width) * given.height;
    std::unordered_map<uint32_t, uint8_t> lowest, nearest_of;
    for (uint32_t i = colours; i-- > 0;) lowest[key_of(&shown.palette[3 * i])] = uint8_t(i);
    indices.resize(size_t(area));
    uint64_t missing = 0, first_missing = 0, erased = 0;
    mapped = 0;
    for (uint64_t i = 0; i < area; ++i) {
        const uint8_t* rgb = &given.rgb[3 * i];
        const uint32_t x = uint32_t(i % given.width), y = uint32_t(i / given.width);
        if (x < shown.width && y < shown.height) {
            const uint8_t index = shown.pixels[size_t(uint64_t(y) * shown.width + x)];
            if (std::memcmp(&shown.palette[3 * size_t(index)], rgb, 3) == 0) {
                indices[i] = index;
                continue;
            }
        }
        const auto found = lowest.find(key_of(rgb));
        if (found != lowest.end()) {
            indices[i] = found->second;
            continue;
        }
        if (nearest) {
            // Each colour's nearest is found once; every pixel of it is counted.
            const auto known = nearest_of.find(key_of(rgb));
            indices[i] = known != nearest_of.end() ? known->second : (nearest_of[key_of(rgb)] = nearest_index(rgb, shown, colours));
            ++mapped;
            continue;
        }
        if (missing++ == 0) first_missing = i;
        erased += given.is_see_through(i);
    }
    if (missing == 0) return true;
    refusal = "colour " + colour_text(&given.rgb[3 * first_missing]) + " at " + at_text(first_missing, given.width) +
              " is not in the entry's palette";
    if (missing > 1) refusal += " (nor are the colours of " + plural(missing - 1, "more pixel", "more pixels") + ")";
    // An eraser leaves a colour no one chose (often black) under pixels made transparent,
    // which no picture of the archive can be.
    if (erased > 0)
        refusal += ": " + std::string(erased == missing ? (missing == 1 ? "it was" : "they were") : plural(erased, "of them was", "of them were")) +
                   " made transparent, which the archive's pictures cannot be";
    refusal += "; paint with the entry's colours, or give --nearest";
    return false;
}

namespace {

const char* form_text(entry_kind kind) {
    switch (kind) {
    case entry_kind::eight_bit: return "8-bit";
    case entry_kind::four_bit: return "4-bit";
    case entry_kind::direct: return "direct colour";
    case entry_kind::screen: return "screen";
    case entry_kind::sheet: return "sheet";
    case entry_kind::portrait: return "portrait";
    default: return "picture";
    }
}

// Direct colour: each pixel's colour word, the nearest to its colour.
void take_colours(const user_picture& given, record_picture& record, entry_edit& edit) {
    const uint64_t area = uint64_t(given.width) * given.height;
    record.colours.resize(size_t(area));
    uint64_t rounded = 0;
    for (uint64_t i = 0; i < area; ++i) {
        bool inexact = false;
        record.colours[i] = nearest_colour_word(&given.rgb[3 * i], inexact);
        rounded += inexact;
    }
    if (rounded) edit.notes.push_back(plural(rounded, "pixel", "pixels") + " rounded to the archive's 15-bit colours");
}

// A palette picture's indices and its record's palette. A palette is a set of colours:
// a picture is read by its colours, whatever its own palette's order or length, but for
// a palette edit (the entry's whole palette with colours changed, as a palette editor
// leaves it): then the entries it changes (after rounding to colour words) become the
// record's, the count growing to what the change needs, never below the original's, and
// its indices are taken as they are. With `nearest`, there is no palette edit, and a
// colour the palette does not have takes its nearest colour's index.
bool take_palette_and_indices(const user_picture& given, const original_entry& original, bool nearest,
                              record_picture& record, entry_edit& edit, std::string& refusal) {
    const shown_picture& shown = original.shown;
    const uint32_t colours = palette_size_of(shown.form);
    uint16_t table[PALETTE_WORDS];
    for (uint32_t i = 0; i < PALETTE_WORDS; ++i) table[i] = uint16_t(read_u16be(original.palette_table + 2 * i));
    uint32_t needed = 0;
    uint64_t rounded = 0;
    const bool palette_edit = !nearest && is_palette_edit(given, shown, colours);
    uint32_t changed = 0;
    if (palette_edit) {
        const uint32_t given_colours = std::min(given.palette_entries(), colours);
        const std::vector<bool> used = used_entries(given);
        for (uint32_t i = 0; i < given_colours; ++i) {
            if (!used[i] || std::memcmp(&given.palette[3 * i], &shown.palette[3 * i], 3) == 0) continue;
            bool inexact = false;
            const uint16_t word = nearest_colour_word(&given.palette[3 * i], inexact);
            rounded += inexact;
            uint8_t shows[3];
            show_colour(word, shows);
            if (std::memcmp(shows, &shown.palette[3 * i], 3) == 0) continue;
            table[i] = word;
            needed = i + 1;
            ++changed;
        }
        edit.notes.push_back("its palette is taken as an edit of the entry's: " +
                             plural(changed, "colour a pixel uses changes", "colours its pixels use change") +
                             " (the indices are taken as the file has them)");
    }
    uint64_t mapped = 0;
    if (palette_edit)
        record.indices = given.indices;
    else if (!indices_by_colour(given, shown, colours, nearest, record.indices, mapped, refusal))
        return false;
    if (mapped)
        edit.notes.push_back(plural(mapped, "pixel", "pixels") + " mapped to the nearest colours of the entry's palette");
    const bool standard = original.kind == entry_kind::eight_bit || original.kind == entry_kind::four_bit;
    const uint32_t count = standard ? std::max(original.record_palette_count, needed) : colours;
    record.palette.assign(table, table + count);
    if (standard && count > original.record_palette_count)
        edit.notes.push_back("its palette grows from " + std::to_string(original.record_palette_count) + " to " +
                             std::to_string(count) + " colours");
    if (rounded)
        edit.notes.push_back(plural(rounded, "palette colour", "palette colours") + " rounded to the archive's 15-bit colours");
    return true;
}

}  // namespace

bool make_edit(const user_picture& given, const original_entry& original, bool nearest, entry_edit& edit,
               std::string& refusal) {
    const shown_picture& shown = original.shown;
    const bool screen = original.kind == entry_kind::screen;
    if (screen && (given.width != SCREEN_WIDTH || given.height != SCREEN_HEIGHT)) {
        refusal = size_text(given.width, given.height) + ", where a screen is always " +
                  size_text(SCREEN_WIDTH, SCREEN_HEIGHT);
        return false;
    }
    record_picture record;
    record.width = given.width;
    record.height = given.height;
    record.form = shown.form;
    if (shown.form == picture_form::direct)
        take_colours(given, record, edit);
    else if (!take_palette_and_indices(given, original, nearest, record, edit, refusal))
        return false;
    // A 4-bit record of an odd pixel count holds its pixels but the last, which the
    // picture takes from the one before it: that pixel cannot be made another colour.
    const uint64_t area = uint64_t(given.width) * given.height;
    if (shown.form == picture_form::palette_4 && area % 2 && given.width == shown.width && given.height == shown.height &&
        record.indices[size_t(area - 1)] != shown.pixels[size_t(area - 1)]) {
        const uint8_t* kept = &shown.palette[3 * size_t(shown.pixels[size_t(area - 1)])];
        refusal = "its last pixel, at " + at_text(area - 1, given.width) + ", is " + colour_text(&given.rgb[3 * (area - 1)]) +
                  ", but cannot change: a 4-bit picture of an odd pixel count takes it from the picture before it, "
                  "which shows " + colour_text(kept) + " there";
        return false;
    }
    show_record_picture(record, original.palette_table, edit.expected);
    edit.palette_changed = edit.expected.palette != shown.palette;
    edit.changed = edit.expected != shown;
    const bool composite = original.kind == entry_kind::sheet || original.kind == entry_kind::portrait;
    if (composite) {
        if (!edit.changed) return true;
        refusal = std::string("its entry is a ") + (original.kind == entry_kind::sheet ? "sheet" : "portrait") +
                  ", composed from parts: a changed one cannot be packed";
        return false;
    }
    if (!screen) {
        const record_fit fit = standard_record_fit(record.form, record.width, record.height, record.palette.size());
        if (fit != record_fit::fits) {
            refusal = size_text(given.width, given.height) + ": " + record_fit_text(fit);
            return false;
        }
    }
    edit.description = std::string(form_text(original.kind)) + ", " + size_text(given.width, given.height);
    if (!edit.changed) return true;
    if (given.width != shown.width || given.height != shown.height)
        edit.notes.push_back(size_text(given.width, given.height) + ", where the original is " +
                             size_text(shown.width, shown.height));
    edit.record = screen ? encode_screen_record(record) : encode_standard_record(record);
    return true;
}
