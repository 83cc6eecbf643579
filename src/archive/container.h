// The archive's container (format.h): the header's magic, the index table, and reading
// each entry's record into the record buffer.
//
// Index entry:
//   bytes 0-3  offset   32-bit big-endian absolute file offset of the record
//   byte  4    -        never consulted
//   bytes 5-7  size     24-bit big-endian record length; 0 reads nothing, so that the
//                       record buffer's bytes are decoded again
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/entry_note.h"
#include "byte_source.h"

// Whether `length` bytes begin with the archive's magic; and the magic written there.
bool begins_with_magic(const uint8_t* bytes, uint64_t length);
void put_magic(uint8_t* header);

struct index_entry {
    uint32_t offset;
    uint32_t size;
};
// Entry n's index entry, when the archive holds it whole.
bool index_holds(const archive_buffers& buffers, int n);
index_entry entry_at(const archive_buffers& buffers, int n);
// The same in an index table's bytes, and written there (byte 4 is left as it is).
index_entry entry_in(const uint8_t* index_table, int n);
void put_entry_in(uint8_t* index_table, int n, index_entry entry);

// An entry of size 0 reads no record: it decodes again what the record buffer holds,
// the record of the last entry before it that has a size. That entry, or -1 when none
// before it has (the buffer then holds the archive's header).
inline bool repeats_the_record_before(const index_entry& entry) { return entry.size == 0; }
int entry_whose_record_is_shown(const uint8_t* index_table, int n);

enum class index_load {
    loaded,
    not_an_archive,  // no magic: the index is not read
    read_error,      // the header or the index could not be read: the source's failure()
};

// The header into the record buffer (where a size-0 entry 0 finds it), then the index.
// An archive cut short holds fewer whole index entries, or none.
index_load load_index(archive_buffers& buffers, byte_source& archive);

enum class record_read {
    read,    // whole, or as far as the buffer holds
    cut,     // the archive ends inside it; the rest of the buffer keeps what it held
    unread,  // not read at all
};

// Reads entry n's record into the record buffer from `destination_offset` on (0, or 16
// for a portrait's overlay record); a record cut or unread is said in `note`. A record
// the archive does not hold at all gives no picture: its entry, or an entry of size 0
// after it (which would decode the same buffer again), is refused. So is a size-0 entry
// after a portrait whose overlay record was not read, since the buffer then does not
// hold what that entry would decode.
record_read read_entry(archive_buffers& buffers, byte_source& archive, int n, uint32_t destination_offset,
                       entry_note& note);

// The record's length as the index gives it, and no more than the buffer holds from
// `destination_offset` on: how far a record's frames may reach.
uint64_t record_length(const archive_buffers& buffers, int n, uint32_t destination_offset);
