// The transparent blit that composites draw their parts with.
#pragma once

#include <cstdint>

#include "archive/format.h"
#include "archive/part_place.h"

// Each pixel one frame of `part` from `source` draws on a canvas of the pixel buffer's size
// with `stride` as its row length, in the order it draws them: `draw(destination, k)` for
// the frame's byte k. Byte 0 is transparent, every other value opaque. The destination
// index is linear in the canvas width with no clipping, so a frame past the right edge
// goes on at the start of the next row, exactly as the format's pictures expect; only
// what would land outside the pixel buffer is dropped.
inline int64_t part_destination(int64_t stride, const part_place& part, uint32_t r, uint32_t c) {
    return (part.y + r) * stride + part.x + c;
}
template <typename Draw>
void for_each_drawn(int64_t stride, const uint8_t* source, const part_place& part, Draw draw) {
    uint64_t k = 0;
    for (uint32_t r = 0; r < part.height; ++r)
        for (uint32_t c = 0; c < part.width; ++c, ++k) {
            if (source[k] == 0) continue;
            const int64_t destination = part_destination(stride, part, r, c);
            if (destination >= 0 && destination < int64_t(PIXEL_BUFFER_SIZE)) draw(destination, k);
        }
}

// Draws one frame of `part` from `source` onto `canvas`. The caller makes sure the
// frame's bytes lie in the record buffer.
void blit_transparent(uint8_t* canvas, int64_t stride, const uint8_t* source, const part_place& part);
