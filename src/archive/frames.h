// The other frames of sheets and portraits. A sheet record holds F frames of each part,
// a portrait's overlay record N frames of part 1 (its byte 0) and, as far as the format
// says, one of part 2. The entry's own picture draws the first of each; frame f draws
// the base picture with frame f of each part (for a portrait, frame f of part 1 and the
// first of part 2), at the same places and in the same way: transparent 0, part 2 over
// part 1, the same linear index, nothing outside the pixel buffer. A frame exists where
// all its bytes lie inside the record as long as the index gives its size.
#pragma once

#include <cstdint>

#include "archive/buffers.h"
#include "archive/portrait.h"
#include "archive/sheet.h"

struct frame_source {
    enum class composite { none, sheet, portrait };
    composite kind = composite::none;
    sheet_layout sheet;
    portrait_layout portrait;
    uint64_t record_length = 0;  // how far the frames may reach in the record buffer
    uint32_t count = 0;          // frames 1 .. count - 1 may follow the picture

    bool any() const { return kind != composite::none && count > 1; }
};

// Draws frame f (from 1 on) onto `canvas`, a buffer of the pixel buffer's size, leaving
// the buffers as they are. False when the frame, and every one after it, is not there.
bool draw_frame(const archive_buffers& buffers, const frame_source& frames, uint32_t f, uint8_t* canvas);
