// Archive container: a 112-byte header starting with "SIFF", then an index table of
// 1,551 entries of 8 bytes at file offset 112, then the records anywhere in the file.
//
// Index entry:
//   bytes 0-3  offset   32-bit big-endian absolute file offset of the record
//   byte  4    -        never consulted
//   bytes 5-7  size     24-bit big-endian record length
#include <algorithm>

#include "archive/archive.h"
#include "big_endian.h"
#include "extraction_state.h"
#include "platform/platform.h"

bool read_entry(int n, uint32_t destination_offset) {
    const uint8_t* entry = extraction.index + uint32_t(n) * INDEX_ENTRY_SIZE;
    uint32_t offset = read_u32be(entry);
    uint32_t size = read_u24be(entry + 5);
    // A record larger than the room left is read only as far as it fits, like a
    // short read: the rest of the buffer keeps what it held.
    uint32_t length = std::min(size, RECORD_BUFFER_SIZE - destination_offset);
    return read_archive(extraction.archive, offset, extraction.record + destination_offset, length) >= 0;
}
