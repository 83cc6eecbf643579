// The transparent blit that composites draw their parts with.
#pragma once

#include <cstdint>

#include "archive/part_place.h"

// Draws one frame of `part` from `source` onto `canvas` (the pixel buffer's size), with
// `stride` as the canvas's row length: byte 0 is transparent, every other value opaque.
// The caller makes sure the frame's bytes lie in the record buffer.
void blit_transparent(uint8_t* canvas, int64_t stride, const uint8_t* source, const part_place& part);
