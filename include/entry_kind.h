// What an entry gives, as the listing names it.
#pragma once

constexpr int KIND_NONE = 0;      // no picture: not a kind of record the tool decodes
constexpr int KIND_8BIT = 1;      // standard records
constexpr int KIND_4BIT = 2;
constexpr int KIND_DIRECT = 3;
constexpr int KIND_SCREEN = 4;    // entries decoded by their number
constexpr int KIND_SHEET = 5;
constexpr int KIND_PORTRAIT = 6;
constexpr int KIND_SKIPPED = 7;   // refused: beyond the buffers, or its record not read

inline const char* kind_name(int kind) {
    static const char* const NAMES[] = {"none", "8-bit", "4-bit", "direct", "screen", "sheet", "portrait", "skipped"};
    return kind >= 0 && kind <= KIND_SKIPPED ? NAMES[kind] : "none";
}
