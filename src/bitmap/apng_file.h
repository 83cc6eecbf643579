// Animated PNG (the APNG extension): the picture as the default image and first frame,
// then each other frame as the rectangle that differs from the frame before it, built a
// frame at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/png_file.h"
#include "picture.h"

class apng_writer {
public:
    // Starts an animation of 8-bit palette pictures of `first`'s size and palette, which
    // is its default image, each frame shown for `delay_ms`, looping for ever. False when
    // the picture has no such form.
    bool begin(png_encoder& encoder, const picture& first, uint32_t delay_ms);
    // Adds `frame`, whose pixels differ from `previous` (the frame before it).
    bool add(png_encoder& encoder, const picture& frame, const uint8_t* previous);
    // The whole file, its frame count filled in.
    const std::vector<uint8_t>& finish();
    uint32_t frames() const { return frames_; }

private:
    bool add_frame_data(png_encoder& encoder, const picture& p, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        bool default_image);
    std::vector<uint8_t> out_;  // kept from entry to entry, so that it grows only at first
    std::vector<uint8_t> rows_;
    size_t actl_ = 0;
    uint32_t sequence_ = 0, frames_ = 0, delay_ms_ = 0, width_ = 0, height_ = 0;
};
