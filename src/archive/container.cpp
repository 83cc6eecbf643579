#include "archive/container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "big_endian.h"

namespace {

const uint8_t MAGIC[MAGIC_LENGTH] = {'S', 'I', 'F', 'F'};

record_read unread(archive_buffers& buffers) {
    buffers.record_unread = true;
    return record_read::unread;
}

}  // namespace

bool allocate_buffers(archive_buffers& buffers, bool frames) {
    if (!buffers.record.allocate(RECORD_BUFFER_SIZE) || !buffers.pixels.allocate(PIXEL_BUFFER_SIZE) ||
        !buffers.index.allocate(INDEX_TABLE_SIZE))
        return false;
    return !frames || buffers.portrait_base.allocate(PIXEL_BUFFER_SIZE);
}

bool begins_with_magic(const uint8_t* bytes, uint64_t length) {
    return length >= MAGIC_LENGTH && std::memcmp(bytes, MAGIC, MAGIC_LENGTH) == 0;
}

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
                       read_problem& problem) {
    const bool overlay = destination_offset != 0;
    char* text = problem.text;
    char* together = problem.together;
    const size_t room = sizeof problem.text;

    if (!index_holds(buffers, n)) {
        if (overlay) {
            std::snprintf(text, room, "the archive ends inside its index, before the entry of overlay record %d", n);
            std::snprintf(together, room, "the archive ends inside its index, before the entries of their overlay records");
        } else {
            std::snprintf(text, room, "the archive ends inside its index");
            std::snprintf(together, room, "%s", text);
        }
        return unread(buffers);
    }
    const index_entry entry = entry_at(buffers, n);
    if (entry.size == 0) {
        // Reads nothing: what the buffer holds is decoded again.
        if (overlay || !buffers.record_unread) return record_read::read;
        std::snprintf(text, room, "it repeats a record that could not be read");
        std::snprintf(together, room, "they repeat a record that could not be read");
        return record_read::unread;
    }
    // A record larger than the room left is read only as far as it fits.
    const uint32_t length = std::min(entry.size, RECORD_BUFFER_SIZE - destination_offset);
    const int64_t got = archive.read(entry.offset, buffers.record.data() + destination_offset, length);
    if (got < 0) {
        // The system's reasons are short: a longer one is cut to fit the line.
        std::snprintf(text, room, "read error (%.160s)", archive.reason());
        std::snprintf(together, room, "%s", text);
        return unread(buffers);
    }
    if (got > 0 && !overlay) buffers.record_unread = false;
    if (uint64_t(got) == length) return record_read::read;
    // The archive ends before or inside the record: the entry's, or a portrait's overlay.
    const unsigned long long archive_length = archive.length();
    if (got == 0) {
        if (overlay) {
            std::snprintf(text, room, "the archive ends before its overlay record, entry %d (offset %lu, archive %llu bytes)",
                          n, static_cast<unsigned long>(entry.offset), archive_length);
            std::snprintf(together, room, "the archive ends before their overlay records (archive %llu bytes)",
                          archive_length);
        } else {
            std::snprintf(text, room, "the archive ends before this entry's record (offset %lu, archive %llu bytes)",
                          static_cast<unsigned long>(entry.offset), archive_length);
            std::snprintf(together, room, "the archive ends before their records (archive %llu bytes)", archive_length);
        }
        return unread(buffers);
    }
    char which[48] = "";
    if (overlay) std::snprintf(which, sizeof which, ", entry %d", n);
    std::snprintf(text, room, "the archive ends inside its %srecord%s (%lld of %lu bytes)", overlay ? "overlay " : "",
                  which, static_cast<long long>(got), static_cast<unsigned long>(entry.size));
    std::snprintf(together, room, "%s", text);
    return record_read::cut;
}
