// Raw screen record (the screens' entries, format.h), no header:
//   bytes 0-31   16 colour words, palette entries 0-15
//   bytes 32 ..  320 x 240 / 2 bytes of 4-bit pixels, rows top to bottom
#pragma once

#include "archive/buffers.h"
#include "archive/record_result.h"
#include "picture.h"

constexpr uint32_t SCREEN_WIDTH = 320;
constexpr uint32_t SCREEN_HEIGHT = 240;
constexpr uint32_t SCREEN_COLOURS = 16;
constexpr uint32_t SCREEN_PIXELS_AT = 2 * SCREEN_COLOURS;
constexpr uint32_t SCREEN_PIXEL_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT / 2;
constexpr uint32_t SCREEN_RECORD_LENGTH = SCREEN_PIXELS_AT + SCREEN_PIXEL_BYTES;

// A 16-colour picture; the palette table's entries 16-255 are left as they are.
record_result decode_screen(archive_buffers& buffers, picture& image);
