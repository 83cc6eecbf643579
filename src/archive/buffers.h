// The buffers that carry what one entry leaves to the next: the record, the pixels, the
// palette and the index. Allocated once before the pass and never cleared: what a record
// does not overwrite stays from earlier entries, and the pictures show it (palette
// entries beyond a record's palette count, the record buffer after a short read, a
// size-0 entry decoding the record before it again).
#pragma once

#include <cstdint>

#include "archive/format.h"
#include "zeroed_buffer.h"

struct archive_buffers {
    zeroed_buffer record;  // current record; portraits put an overlay record at byte 16
    zeroed_buffer pixels;  // current picture, rows top to bottom, no row padding
    zeroed_buffer index;   // the archive's index table
    // A portrait's base picture, kept before its parts are drawn, for its other frames;
    // allocated only when they are wanted.
    zeroed_buffer portrait_base;
    uint8_t palette[PALETTE_TABLE_SIZE] = {};  // big-endian colour words
    uint32_t index_entries = 0;  // whole index entries the archive holds, up to ENTRY_COUNT
    // The record buffer's bytes from offset 0 are not a record that was read: a size-0
    // entry, which decodes them again, gives no picture until a record is read there.
    bool record_unread = false;
};

// The record, pixel and index buffers, in that order, and with `frames` the portraits'
// base; false when any of them cannot be had.
bool allocate_buffers(archive_buffers& buffers, bool frames);
