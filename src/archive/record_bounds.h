// The checks every decoder makes before it copies: whether a copy stays inside the record
// buffer and the pixel buffer (their sizes are the format's, format.h), with sizes
// computed in 64 bits so that no product can wrap.
#pragma once

#include <cstdint>

#include "archive/buffers.h"

inline bool record_holds(uint64_t offset, uint64_t length) {
    return offset <= RECORD_BUFFER_SIZE && length <= RECORD_BUFFER_SIZE - offset;
}

inline bool pixel_buffer_holds(uint64_t length) { return length <= PIXEL_BUFFER_SIZE; }
