#include "archive/decode_entry.h"

#include <cstring>

#include "archive/portrait.h"
#include "archive/screen.h"
#include "archive/sheet.h"
#include "archive/standard_record.h"

namespace {

void take_picture(decoded_entry& entry, entry_kind kind, record_result result) {
    entry.kind = kind;
    if (result == record_result::decoded) {
        entry.status = entry_status::picture;
        entry.image.palette_size = palette_size_of(entry.image.form);
        return;
    }
    entry.kind = entry_kind::skipped;
    entry.status = entry_status::refused;
    entry.refusal = result;
}

void not_read(decoded_entry& entry) {
    entry.kind = entry_kind::skipped;
    entry.status = entry_status::unread;
}

// Reads entry n's record at `offset`; false when it was not read. A record cut short is
// said of the entry, and decoded as far as it was read.
bool read_record(archive_buffers& buffers, byte_source& archive, int n, uint32_t offset, decoded_entry& entry) {
    read_problem& problem = entry.said[entry.said_count];
    switch (read_entry(buffers, archive, n, offset, problem)) {
    case record_read::read: return true;
    case record_read::cut: ++entry.said_count; return true;
    default: entry.unread_reason = problem; return false;
    }
}

void decode_sheet(archive_buffers& buffers, int n, uint32_t rows, uint32_t frames, decoded_entry& entry) {
    entry.image.form = picture_form::palette_8;
    const sheet_layout layout = read_sheet_layout(buffers.record.data(), rows, frames);
    take_picture(entry, entry_kind::sheet, compose_sheet(buffers, layout, entry.image));
    if (layout.part[0].frame_bytes() == 0 && layout.part[1].frame_bytes() == 0) return;
    entry.frames.kind = frame_source::composite::sheet;
    entry.frames.sheet = layout;
    entry.frames.count = frames;
    entry.frames.record_length = record_length(buffers, n, 0);
}

void decode_portrait(archive_buffers& buffers, byte_source& archive, int n, decoded_entry& entry) {
    entry.image.form = picture_form::palette_8;
    portrait_layout layout = read_portrait_header(buffers.record.data());
    const record_result base = load_portrait_base(buffers, layout, entry.image);
    if (base != record_result::decoded) return take_picture(entry, entry_kind::portrait, base);
    if (buffers.portrait_base.data())
        std::memcpy(buffers.portrait_base.data(), buffers.pixels.data(), size_t(layout.base_bytes()));
    const int overlay = OVERLAY_TABLE[n - FIRST_PORTRAIT];
    if (!read_record(buffers, archive, overlay, PORTRAIT_HEADER_LENGTH, entry)) return not_read(entry);
    read_overlay_head(layout, buffers.record.data());
    take_picture(entry, entry_kind::portrait, overlay_portrait_parts(buffers, layout));
    if (layout.part[0].frame_bytes() == 0) return;
    entry.frames.kind = frame_source::composite::portrait;
    entry.frames.portrait = layout;
    entry.frames.count = layout.part1_frames;
    entry.frames.record_length = PORTRAIT_HEADER_LENGTH + record_length(buffers, overlay, PORTRAIT_HEADER_LENGTH);
}

// Entries whose record the standard decoder rejected are known by their number alone.
// The ranges are inclusive and tested in this order; any other number gives no file.
void dispatch_special_entry(archive_buffers& buffers, byte_source& archive, int n, decoded_entry& entry) {
    if (n >= 4 && n <= 11) return;
    if (n >= 12 && n <= 47) return;
    if (n >= 152 && n <= 155) return take_picture(entry, entry_kind::screen, decode_screen(buffers, entry.image));
    if (n >= 184 && n <= 427) return;
    if (n >= 692 && n <= 700) return decode_sheet(buffers, n, 144, 4, entry);
    if (n >= 919 && n <= 926) return decode_sheet(buffers, n, 512, 3, entry);
    if (n >= 927 && n <= 933) return decode_sheet(buffers, n, 144, 3, entry);
    if (n >= 934 && n <= 1182) return;  // overlay records, reached through the overlay table
    if (n >= FIRST_PORTRAIT && n <= LAST_PORTRAIT) return decode_portrait(buffers, archive, n, entry);
}

}  // namespace

void decode_entry(archive_buffers& buffers, byte_source& archive, int n, decoded_entry& entry) {
    entry.kind = entry_kind::none;
    entry.status = entry_status::no_picture;
    entry.frames = frame_source();
    entry.said_count = 0;
    entry.image = picture();
    entry.image.palette = buffers.palette;
    entry.image.pixels = buffers.pixels.data();
    if (!read_record(buffers, archive, n, 0, entry)) return not_read(entry);
    const record_result standard = decode_standard_record(buffers, entry.image);
    if (standard == record_result::not_this_kind) return dispatch_special_entry(buffers, archive, n, entry);
    const entry_kind kind = entry.image.form == picture_form::direct      ? entry_kind::direct
                            : entry.image.form == picture_form::palette_8 ? entry_kind::eight_bit
                                                                          : entry_kind::four_bit;
    take_picture(entry, kind, standard);
}
