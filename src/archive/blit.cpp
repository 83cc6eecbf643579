#include "archive/blit.h"

#include "archive/buffers.h"

// The destination index is linear in the canvas width with no clipping, so a frame
// past the right edge goes on at the start of the next row, exactly as the format's
// pictures expect. Only what would land outside the pixel buffer is dropped.
void blit_transparent(uint8_t* canvas, int64_t stride, const uint8_t* source, const part_place& part) {
    for (uint32_t r = 0; r < part.height; ++r) {
        for (uint32_t c = 0; c < part.width; ++c) {
            const uint8_t value = *source++;
            if (value == 0) continue;
            const int64_t destination = (part.y + r) * stride + part.x + c;
            if (destination < 0 || destination >= int64_t(PIXEL_BUFFER_SIZE)) continue;
            canvas[destination] = value;
        }
    }
}
