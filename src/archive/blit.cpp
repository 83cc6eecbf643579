#include "archive/blit.h"

void blit_transparent(uint8_t* canvas, int64_t stride, const uint8_t* source, const part_place& part) {
    for_each_drawn(stride, source, part, [&](int64_t destination, uint64_t k) { canvas[destination] = source[k]; });
}
