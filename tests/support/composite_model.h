// What a transparent overlay frame does to the visible canvas: byte 0 leaves the
// pixel beneath, any other byte replaces it; the destination index is linear in the
// canvas width, so a frame past the right edge goes on at the start of the next row.
#pragma once

#include "archive_builder.h"

namespace e2e {

inline void draw_frame(sample::bytes& canvas, int width, const sample::bytes& frame, long x, long y, int w, int h) {
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint8_t value = frame.at(size_t(r) * w + c);
            long index = (y + r) * width + x + c;
            if (value != 0 && index >= 0 && index < long(canvas.size())) canvas[size_t(index)] = value;
        }
}

// A w x h frame of one value with a transparent hole in the middle, so that both the
// transparency and the frame's extent show in the picture.
inline sample::bytes holed_frame(int w, int h, uint8_t value) {
    sample::bytes frame(size_t(w) * h, value);
    if (w > 2 && h > 2) frame[size_t(h / 2) * w + w / 2] = 0;
    return frame;
}

inline sample::bytes repeat(const sample::bytes& frame, int count) {
    sample::bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

inline sample::bytes concat(const sample::bytes& a, const sample::bytes& b) {
    sample::bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace e2e
