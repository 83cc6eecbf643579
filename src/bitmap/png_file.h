// The PNG encoder: the whole file built in memory from a picture, compressed with
// libdeflate.
#pragma once

#include <libdeflate.h>

#include <cstdint>

#include "picture.h"
#include "zeroed_buffer.h"

// The compressor and the rows it takes, made ready once before the pass and reused for
// every picture.
struct png_encoder {
    libdeflate_compressor* compressor = nullptr;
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

// What the PNG and the APNG writers share: a big-endian field; a chunk whose data lies
// at out + 8, given its length, type and CRC around them (the chunk's end); the head of
// the file, signature, IHDR and for a palette picture PLTE with every entry (its end),
// and the room it takes; `length` bytes of rows deflated into at most `room` bytes at
// `out` (their length, 0 when they do not fit).
void put_u32be(uint8_t* out, uint32_t value);
uint8_t* finish_png_chunk(uint8_t* out, const char* type, uint32_t length);
uint64_t png_head_room(const picture& p);
uint8_t* put_png_head(const picture& p, uint8_t* out);
uint64_t deflate_rows(png_encoder& encoder, const uint8_t* rows, uint64_t length, uint8_t* out, uint64_t room);
// The most bytes `length` bytes of rows can deflate to.
uint64_t deflated_room(png_encoder& encoder, uint64_t length);
