// Raw screen record (entries 152-155), no header:
//   bytes 0-31   16 colour words, palette entries 0-15
//   bytes 32 ..  320 x 240 / 2 bytes of 4-bit pixels, rows top to bottom
#include <cstring>

#include "archive/archive.h"
#include "decoder_result.h"
#include "extraction_state.h"

namespace {
constexpr int32_t SCREEN_WIDTH = 320;
constexpr int32_t SCREEN_HEIGHT = 240;
}  // namespace

int decode_screen() {
    std::memcpy(extraction.palette, extraction.record, 32);
    extraction.width = SCREEN_WIDTH;
    extraction.height = SCREEN_HEIGHT;
    std::memcpy(extraction.pixels, extraction.record + 32, SCREEN_WIDTH * SCREEN_HEIGHT / 2);
    return DECODED;
}
