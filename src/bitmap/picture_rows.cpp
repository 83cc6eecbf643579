#include <cstring>

#include "bitmap/picture_rows.h"

uint32_t row_length(const picture& p) {
    switch (p.form) {
    case picture_form::palette_4: return (p.width + 1) / 2;
    case picture_form::direct: return 3 * p.width;
    default: return p.width;
    }
}

void copy_row(const picture& p, uint32_t y, uint8_t* out) {
    const uint32_t length = row_length(p);
    if (p.form != picture_form::palette_4 || p.width % 2 == 0) {
        std::memcpy(out, p.pixels + uint64_t(y) * length, length);
        return;
    }
    const uint64_t first = uint64_t(y) * p.width;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t high = nibble_at(p.pixels, first + 2 * uint64_t(i));
        const uint8_t low = 2 * i + 1 < p.width ? nibble_at(p.pixels, first + 2 * uint64_t(i) + 1) : 0;
        out[i] = uint8_t(high << 4 | low);
    }
}
