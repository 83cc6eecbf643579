// The single place that knows how far the record and pixel buffers reach. Every decoder
// asks here before it copies, with sizes computed in 64 bits so no product can wrap.
#pragma once

#include <cstdint>

#include "archive/buffers.h"

inline bool record_holds(uint64_t offset, uint64_t length) {
    return offset <= RECORD_BUFFER_SIZE && length <= RECORD_BUFFER_SIZE - offset;
}

inline bool pixel_buffer_holds(uint64_t length) { return length <= PIXEL_BUFFER_SIZE; }
