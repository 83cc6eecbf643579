// The archive's container: a 112-byte header starting with "SIFF", then an index table
// of 1,551 entries of 8 bytes at file offset 112, then the records anywhere in the file.
//
// Index entry:
//   bytes 0-3  offset   32-bit big-endian absolute file offset of the record
//   byte  4    -        never consulted
//   bytes 5-7  size     24-bit big-endian record length
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "byte_source.h"

constexpr uint32_t ARCHIVE_HEADER_LENGTH = 112;
constexpr uint32_t MAGIC_LENGTH = 4;

// Whether `length` bytes begin with the archive's magic.
bool begins_with_magic(const uint8_t* bytes, uint64_t length);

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

enum class index_load {
    loaded,
    not_an_archive,  // no magic: the index is not read
    read_error,      // the header or the index could not be read: the source's reason()
};

// The header into the record buffer (where a size-0 entry 0 finds it), then the index.
// An archive cut short holds fewer whole index entries, or none.
index_load load_index(archive_buffers& buffers, byte_source& archive);

enum class record_read {
    read,    // whole, or as far as the buffer holds
    cut,     // the archive ends inside it; the rest of the buffer keeps what it held
    unread,  // not read at all
};
constexpr int READ_PROBLEM_LENGTH = 192;

// What happened to a record cut or unread: said of one entry, and of several entries in
// a row that met the same ("the archive ends before their records").
struct read_problem {
    char text[READ_PROBLEM_LENGTH] = {};
    char together[READ_PROBLEM_LENGTH] = {};
};

// Reads entry n's record into the record buffer from `destination_offset` on (0, or 16
// for a portrait's overlay record). A record the archive does not hold at all gives no
// picture: its entry, or an entry of size 0 after it (which would decode the same buffer
// again), is refused. So is a size-0 entry after a portrait whose overlay record was not
// read, since the buffer then does not hold what that entry would decode.
record_read read_entry(archive_buffers& buffers, byte_source& archive, int n, uint32_t destination_offset,
                       read_problem& problem);

// The record's length as the index gives it, and no more than the buffer holds from
// `destination_offset` on: how far a record's frames may reach.
uint64_t record_length(const archive_buffers& buffers, int n, uint32_t destination_offset);
