// Archive container: a 112-byte header starting with "SIFF", then an index table of
// 1,551 entries of 8 bytes at file offset 112, then the records anywhere in the file.
//
// Index entry:
//   bytes 0-3  offset   32-bit big-endian absolute file offset of the record
//   byte  4    -        never consulted
//   bytes 5-7  size     24-bit big-endian record length
//
// A record the archive does not hold at all gives no picture: its entry, or an entry of
// size 0 after it (which would decode the same buffer again), is refused with the
// reason. A record the archive's end cuts short is decoded as far as it was read, the
// rest of the buffer keeping what it held, as a whole archive's short records are.
#include <algorithm>
#include <cstdio>

#include "archive/archive.h"
#include "big_endian.h"
#include "decoder_result.h"
#include "extraction_state.h"
#include "platform/platform.h"

namespace {

int unread(bool overlay, bool buffer_touched) {
    if (!overlay || buffer_touched) extraction.record_unread = true;
    return SKIP_RECORD_UNREAD;
}

}  // namespace

int read_entry(int n, uint32_t destination_offset) {
    const bool overlay = destination_offset != 0;
    char* problem = extraction.read_problem;
    const size_t room = sizeof extraction.read_problem;

    if (uint32_t(n) >= extraction.index_entries) {
        if (overlay)
            std::snprintf(problem, room, "the archive ends inside its index, before the entry of overlay record %d", n);
        else
            std::snprintf(problem, room, "the archive ends inside its index");
        return unread(overlay, false);
    }
    const uint8_t* entry = extraction.index + uint32_t(n) * INDEX_ENTRY_SIZE;
    const uint32_t offset = read_u32be(entry);
    const uint32_t size = read_u24be(entry + 5);
    if (size == 0) {
        // Reads nothing: what the buffer holds is decoded again.
        if (overlay || !extraction.record_unread) return RECORD_READ;
        std::snprintf(problem, room, "it repeats a record that could not be read");
        return SKIP_RECORD_UNREAD;
    }
    // A record larger than the room left is read only as far as it fits.
    const uint32_t length = std::min(size, RECORD_BUFFER_SIZE - destination_offset);
    const int64_t got = read_archive(extraction.archive, offset, extraction.record + destination_offset, length);
    if (got < 0) {
        std::snprintf(problem, room, "read error (%s)", archive_error_reason(extraction.archive));
        return unread(overlay, true);
    }
    if (got > 0 && !overlay) extraction.record_unread = false;
    if (uint64_t(got) == length) return RECORD_READ;
    // The archive ends before or inside the record: the entry's, or a portrait's overlay.
    char which[48] = "";
    if (overlay) std::snprintf(which, sizeof which, ", entry %d", n);
    if (got == 0) {
        std::snprintf(problem, room, "the archive ends before %s%s (offset %lu, archive %llu bytes)",
                      overlay ? "its overlay record" : "this entry's record", which, static_cast<unsigned long>(offset),
                      static_cast<unsigned long long>(archive_length(extraction.archive)));
        return unread(overlay, false);
    }
    std::snprintf(problem, room, "the archive ends inside its %srecord%s (%lld of %lu bytes)", overlay ? "overlay " : "",
                  which, static_cast<long long>(got), static_cast<unsigned long>(size));
    return RECORD_CUT;
}
