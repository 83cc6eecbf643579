#include "archive/container.h"

#include <algorithm>
#include <cstring>

#include "big_endian.h"

namespace {

const uint8_t MAGIC[MAGIC_LENGTH] = {'S', 'I', 'F', 'F'};

record_read unread(archive_buffers& buffers, entry_note& note, note_code code) {
    note.code = code;
    buffers.record_unread = true;
    return record_read::unread;
}

// The disc image the archive lies on ends before or inside the record.
record_read image_ends(archive_buffers& buffers, const byte_source& archive, int n, bool overlay, const index_entry& entry,
                       int64_t got, entry_note& note) {
    note.shared[0] = archive.present();
    note.own[0] = overlay ? uint64_t(n) : entry.offset;
    note.own[1] = overlay ? entry.offset : 0;
    if (got == 0) return unread(buffers, note, overlay ? note_code::image_overlay_ends_before : note_code::image_ends_before);
    note.code = overlay ? note_code::image_overlay_ends_inside : note_code::image_ends_inside;
    note.shared[1] = uint64_t(got);
    note.shared[2] = entry.size;
    return record_read::cut;
}

}  // namespace

bool begins_with_magic(const uint8_t* bytes, uint64_t length) {
    return length >= MAGIC_LENGTH && std::memcmp(bytes, MAGIC, MAGIC_LENGTH) == 0;
}

void put_magic(uint8_t* header) { std::memcpy(header, MAGIC, MAGIC_LENGTH); }

bool index_holds(const archive_buffers& buffers, int n) { return uint32_t(n) < buffers.index_entries; }

index_entry entry_in(const uint8_t* index_table, int n) {
    const uint8_t* entry = index_table + uint32_t(n) * INDEX_ENTRY_SIZE;
    return {read_u32be(entry), read_u24be(entry + 5)};
}

void put_entry_in(uint8_t* index_table, int n, index_entry value) {
    uint8_t* entry = index_table + uint32_t(n) * INDEX_ENTRY_SIZE;
    for (int i = 0; i < 4; ++i) entry[i] = uint8_t(value.offset >> (24 - 8 * i));
    for (int i = 0; i < 3; ++i) entry[5 + i] = uint8_t(value.size >> (16 - 8 * i));
}

index_entry entry_at(const archive_buffers& buffers, int n) { return entry_in(buffers.index.data(), n); }

int entry_whose_record_is_shown(const uint8_t* index_table, int n) {
    while (n >= 0 && repeats_the_record_before(entry_in(index_table, n))) --n;
    return n;
}

index_load load_index(archive_buffers& buffers, byte_source& archive) {
    const int64_t header = archive.read(0, buffers.record.data(), ARCHIVE_HEADER_LENGTH);
    if (header < 0) return index_load::read_error;
    if (!begins_with_magic(buffers.record.data(), uint64_t(header))) return index_load::not_an_archive;
    const int64_t index = archive.read(ARCHIVE_HEADER_LENGTH, buffers.index.data(), INDEX_TABLE_SIZE);
    if (index < 0) return index_load::read_error;
    buffers.index_entries = uint32_t(index / INDEX_ENTRY_SIZE);
    buffers.record_unread = false;
    return index_load::loaded;
}

uint64_t record_length(const archive_buffers& buffers, int n, uint32_t destination_offset) {
    if (!index_holds(buffers, n)) return 0;
    return std::min<uint64_t>(entry_at(buffers, n).size, RECORD_BUFFER_SIZE - destination_offset);
}

record_read read_entry(archive_buffers& buffers, byte_source& archive, int n, uint32_t destination_offset,
                       entry_note& note) {
    const bool overlay = destination_offset != 0;
    note = entry_note();
    if (!index_holds(buffers, n)) {
        note.own[0] = uint64_t(n);
        return unread(buffers, note, overlay ? note_code::overlay_index_cut : note_code::index_cut);
    }
    const index_entry entry = entry_at(buffers, n);
    if (repeats_the_record_before(entry)) {
        if (overlay || !buffers.record_unread) return record_read::read;
        note.code = note_code::repeats_unread;
        return record_read::unread;
    }
    // A record larger than the room left is read only as far as it fits.
    const uint32_t length = std::min(entry.size, RECORD_BUFFER_SIZE - destination_offset);
    const int64_t got = archive.read(entry.offset, buffers.record.data() + destination_offset, length);
    if (got < 0) {
        note.failure = archive.failure();
        return unread(buffers, note, note_code::read_error);
    }
    if (got > 0 && !overlay) buffers.record_unread = false;
    if (uint64_t(got) == length) return record_read::read;
    if (archive.present() < archive.length() && entry.offset + uint64_t(got) >= archive.present())
        return image_ends(buffers, archive, n, overlay, entry, got, note);
    // The archive ends before or inside the record: the entry's, or a portrait's overlay.
    if (got == 0) {
        note.shared[0] = archive.length();
        note.own[0] = overlay ? uint64_t(n) : entry.offset;
        note.own[1] = overlay ? entry.offset : 0;
        return unread(buffers, note, overlay ? note_code::overlay_ends_before : note_code::ends_before);
    }
    note.code = overlay ? note_code::overlay_ends_inside : note_code::ends_inside;
    note.shared[0] = uint64_t(got);
    note.shared[1] = entry.size;
    note.shared[2] = overlay ? uint64_t(n) : 0;
    return record_read::cut;
}
