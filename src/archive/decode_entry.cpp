#include "archive/decode_entry.h"

#include <cstring>

#include "archive/portrait.h"
#include "archive/screen.h"
#include "archive/sheet.h"
#include "archive/standard_record.h"

namespace {

note_code refusal_of(record_result result) {
    switch (result) {
    case record_result::palette_too_long: return note_code::palette_too_long;
    case record_result::past_record_end: return note_code::past_record_end;
    default: return note_code::pixels_too_large;
    }
}

void take_picture(decoded_entry& entry, entry_kind kind, record_result result) {
    entry.kind = kind;
    if (result == record_result::decoded) {
        entry.status = entry_status::picture;
        entry.image.palette_size = palette_size_of(entry.image.form);
        return;
    }
    entry.status = entry_status::refused;
    entry.why = entry_note();
    entry.why.code = refusal_of(result);
}

// Reads entry m's record at `offset`; false when it was not read, said in `why`. A
// record cut short is said of the entry, and decoded as far as it was read.
bool read_record(archive_buffers& buffers, byte_source& archive, int m, uint32_t offset, decoded_entry& entry) {
    entry_note& note = entry.said[entry.said_count];
    switch (read_entry(buffers, archive, m, offset, note)) {
    case record_read::read: return true;
    case record_read::cut: ++entry.said_count; return true;
    default:
        entry.why = note;
        entry.status = entry_status::unread;
        return false;
    }
}

void decode_sheet(archive_buffers& buffers, const special_range& range, decoded_entry& entry) {
    entry.image.form = picture_form::palette_8;
    const sheet_layout layout = read_sheet_layout(buffers.record.data(), range.rows, range.frames);
    take_picture(entry, entry_kind::sheet, compose_sheet(buffers, layout, entry.image));
    if (layout.part[0].frame_bytes() == 0 && layout.part[1].frame_bytes() == 0) return;
    entry.frames.kind = frame_source::composite::sheet;
    entry.frames.sheet = layout;
    entry.frames.count = range.frames;
    entry.frames.record_length = record_length(buffers, entry.n, 0);
}

void decode_portrait(archive_buffers& buffers, byte_source& archive, decoded_entry& entry) {
    entry.image.form = picture_form::palette_8;
    entry.kind = entry_kind::portrait;
    portrait_layout layout = read_portrait_header(buffers.record.data());
    const record_result base = load_portrait_base(buffers, layout, entry.image);
    if (base != record_result::decoded) return take_picture(entry, entry_kind::portrait, base);
    if (buffers.portrait_base.data())
        std::memcpy(buffers.portrait_base.data(), buffers.pixels.data(), size_t(layout.base_bytes()));
    const int overlay = OVERLAY_TABLE[entry.n - FIRST_PORTRAIT];
    if (!read_record(buffers, archive, overlay, PORTRAIT_HEADER_LENGTH, entry)) return;
    read_overlay_head(layout, buffers.record.data());
    take_picture(entry, entry_kind::portrait, overlay_portrait_parts(buffers, layout));
    if (layout.part[0].frame_bytes() == 0) return;
    entry.frames.kind = frame_source::composite::portrait;
    entry.frames.portrait = layout;
    entry.frames.count = layout.part1_frames;
    entry.frames.record_length = PORTRAIT_HEADER_LENGTH + record_length(buffers, overlay, PORTRAIT_HEADER_LENGTH);
}

// Entries whose record the standard decoder rejected are known by their number alone.
void dispatch_special_entry(archive_buffers& buffers, byte_source& archive, decoded_entry& entry) {
    const special_range* range = special_range_of(entry.n);
    switch (range ? range->kind : special_kind::no_file) {
    case special_kind::screen: return take_picture(entry, entry_kind::screen, decode_screen(buffers, entry.image));
    case special_kind::sheet: return decode_sheet(buffers, *range, entry);
    case special_kind::portrait: return decode_portrait(buffers, archive, entry);
    case special_kind::no_file: return;
    }
}

entry_kind kind_of(picture_form form) {
    switch (form) {
    case picture_form::direct: return entry_kind::direct;
    case picture_form::palette_8: return entry_kind::eight_bit;
    default: return entry_kind::four_bit;
    }
}

}  // namespace

void decode_entry(archive_buffers& buffers, byte_source& archive, int n, decoded_entry& entry) {
    entry.n = n;
    entry.indexed = index_holds(buffers, n);
    entry.location = entry.indexed ? entry_at(buffers, n) : index_entry{0, 0};
    entry.kind = entry_kind::none;
    entry.status = entry_status::no_picture;
    entry.why = entry_note();
    entry.frames = frame_source();
    entry.said_count = 0;
    entry.image = picture();
    entry.image.palette = buffers.palette;
    entry.image.pixels = buffers.pixels.data();
    if (!read_record(buffers, archive, n, 0, entry)) return;
    const record_result standard = decode_standard_record(buffers, entry.image);
    if (standard == record_result::not_this_kind) return dispatch_special_entry(buffers, archive, entry);
    take_picture(entry, kind_of(entry.image.form), standard);
}
