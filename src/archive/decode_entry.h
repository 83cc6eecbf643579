// One entry of the archive decoded: its record read, tried as a standard image record,
// and when it is none, handed to the special-entry table (format.h), which decides by
// the entry's number alone. What the entry is, its kind, is decided here and nowhere
// else.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/container.h"
#include "archive/entry_note.h"
#include "archive/frames.h"
#include "byte_source.h"
#include "entry_kind.h"
#include "picture.h"

enum class entry_status {
    no_picture,  // not a kind of record the tool decodes
    picture,     // `image` is ready in the buffers
    refused,     // a record of a known kind beyond the buffers: `why`
    unread,      // its record, or a portrait's overlay record, was not read: `why`
};

struct decoded_entry {
    int n = 0;
    bool indexed = false;  // the archive holds its index entry, `location`
    index_entry location = {0, 0};
    entry_kind kind = entry_kind::none;  // as far as it is known: none when its record was not read
    entry_status status = entry_status::no_picture;
    entry_note why;       // refused or unread
    picture image;        // its palette and pixels are the buffers'
    frame_source frames;  // a sheet's or a portrait's other frames
    // What is said of the entry before its picture: records cut short by the archive's
    // end, the entry's own and a portrait's overlay record.
    entry_note said[2];
    int said_count = 0;
};

// Decodes entry n into the buffers. With the buffers' portrait_base allocated, a
// portrait's base picture is kept there for its frames.
void decode_entry(archive_buffers& buffers, byte_source& archive, int n, decoded_entry& entry);
