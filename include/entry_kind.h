// What an entry gives, as the listing and the gallery name it. Decided by the archive's
// decoder, in one place; read by the run and the gallery.
#pragma once

enum class entry_kind {
    none,      // no picture: not a kind of record the tool decodes
    eight_bit, // standard records
    four_bit,
    direct,
    screen,    // entries decoded by their number
    sheet,
    portrait,
};
constexpr int ENTRY_KINDS = int(entry_kind::portrait) + 1;

inline const char* kind_name(entry_kind kind) {
    static const char* const NAMES[ENTRY_KINDS] = {"none", "8-bit", "4-bit", "direct", "screen", "sheet", "portrait"};
    return NAMES[int(kind)];
}
