#include "archive/archive.h"
#include "extraction_state.h"

// The destination index is linear in the canvas width with no clipping, so a frame
// past the right edge goes on at the start of the next row, exactly as the format's
// pictures expect. Only what would land outside the pixel buffer is dropped.
void blit_onto(uint8_t* canvas, int64_t stride, const uint8_t* source, int64_t x, int64_t y, uint32_t w, uint32_t h) {
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            uint8_t value = *source++;
            if (value == 0) continue;
            int64_t destination = (y + r) * stride + x + c;
            if (destination < 0 || destination >= int64_t(PIXEL_BUFFER_SIZE)) continue;
            canvas[destination] = value;
        }
    }
}

void blit_transparent(const uint8_t* source, int64_t x, int64_t y, uint32_t w, uint32_t h) {
    blit_onto(extraction.pixels, extraction.width, source, x, y, w, h);
}
