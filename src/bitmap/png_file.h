// The PNG encoder: the whole file built in memory from a picture, compressed with zlib.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "picture.h"
#include "zeroed_buffer.h"

// The compressor and the rows it takes, made ready once before the pass and reused for
// every picture.
struct png_encoder {
    z_stream stream{};
    bool ready = false;
    uint64_t most_pixel_bytes = 0;
    zeroed_buffer filtered;  // the rows with a filter byte before each
    zeroed_buffer rgb_rows;  // two direct-colour rows as red, green, blue: above and this one
    png_encoder() = default;
    png_encoder(const png_encoder&) = delete;
    png_encoder& operator=(const png_encoder&) = delete;
    ~png_encoder();
};

// Makes the encoder ready for pictures of at most `most_pixel_bytes` bytes of pixels;
// false when there is no memory for it.
bool prepare_png_encoder(png_encoder& encoder, uint64_t most_pixel_bytes);

// The file in `out`: its length, or 0 when it would take more than `capacity`.
uint64_t encode_png(png_encoder& encoder, const picture& p, uint8_t* out, uint64_t capacity);
