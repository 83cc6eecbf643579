// Where a composite's overlay part is drawn and how large its frames are; sheets and
// portraits describe their two parts this way.
#pragma once

#include <cstdint>

struct part_place {
    int64_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    uint64_t frame_bytes() const { return uint64_t(width) * height; }
};
