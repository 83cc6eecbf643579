// APNG chunks (all numbers big-endian), after IHDR and PLTE:
//   acTL  number of frames (4), number of plays (4): 0, for ever
//   fcTL  sequence number (4), width, height, x offset, y offset (4 each), delay
//         numerator and denominator (2 each: milliseconds over 1000), dispose op (1):
//         0, none, the frame stays; blend op (1): 0, source, its pixels replace what
//         is there
//   IDAT  the default image, which the first fcTL makes the first frame
//   fdAT  sequence number (4), then a frame's data as IDAT holds it
// One sequence counts fcTL and fdAT chunks from 0. The first frame is the whole picture;
// each later one only the rectangle that holds every pixel that differs from the frame
// before, so with dispose none and blend source every frame shows exactly its picture.
// Palette rows are not filtered, as in the still PNG files.
#include "bitmap/apng_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t DISPOSE_NONE = 0, BLEND_SOURCE = 0;

}  // namespace

bool apng_writer::begin(png_encoder& encoder, const picture& first, uint32_t delay_ms) {
    if (first.form != picture_form::palette_8 || first.width == 0 || first.height == 0) return false;
    out_.clear();
    sequence_ = frames_ = 0;
    delay_ms_ = delay_ms;
    width_ = first.width;
    height_ = first.height;
    out_.resize(size_t(png_head_room(first)) + 20);
    uint8_t* at = put_png_head(first, out_.data());
    actl_ = size_t(at - out_.data());
    put_u32be(at + 8, 0);  // the frame count, once known
    put_u32be(at + 12, 0);
    finish_png_chunk(at, "acTL", 8);
    return add_frame_data(encoder, first, 0, 0, width_, height_, true);
}

bool apng_writer::add(png_encoder& encoder, const picture& frame, const uint8_t* previous) {
    uint32_t left = width_, right = 0, top = height_, bottom = 0;
    for (uint32_t y = 0; y < height_; ++y) {
        const uint8_t* now = frame.pixels + uint64_t(y) * width_;
        const uint8_t* before = previous + uint64_t(y) * width_;
        if (std::memcmp(now, before, width_) == 0) continue;
        top = std::min(top, y);
        bottom = y + 1;
        uint32_t first = 0, last = width_;
        while (now[first] == before[first]) ++first;
        while (now[last - 1] == before[last - 1]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom == 0) return false;  // the same picture: no frame of its own
    return add_frame_data(encoder, frame, left, top, right - left, bottom - top, false);
}

bool apng_writer::add_frame_data(png_encoder& encoder, const picture& p, uint32_t x, uint32_t y, uint32_t w,
                                 uint32_t h, bool default_image) {
    // fcTL.
    size_t at = out_.size();
    out_.resize(at + 12 + 26);
    uint8_t* control = out_.data() + at;
    put_u32be(control + 8, sequence_++);
    put_u32be(control + 12, w);
    put_u32be(control + 16, h);
    put_u32be(control + 20, x);
    put_u32be(control + 24, y);
    control[28] = uint8_t(delay_ms_ >> 8);
    control[29] = uint8_t(delay_ms_);
    control[30] = uint8_t(1000 >> 8);
    control[31] = uint8_t(1000 & 0xFF);
    control[32] = DISPOSE_NONE;
    control[33] = BLEND_SOURCE;
    finish_png_chunk(control, "fcTL", 26);
    // The rectangle's rows, each after its filter byte 0.
    rows_.resize(size_t(uint64_t(w + 1) * h));
    for (uint32_t r = 0; r < h; ++r) {
        rows_[size_t(uint64_t(r) * (w + 1))] = 0;
        std::memcpy(&rows_[size_t(uint64_t(r) * (w + 1) + 1)], p.pixels + uint64_t(y + r) * width_ + x, w);
    }
    // IDAT, or fdAT with its sequence number before the data.
    const size_t head = default_image ? 0 : 4;
    const uint64_t room = deflated_room(encoder, rows_.size()) + 64;
    at = out_.size();
    out_.resize(size_t(at + 12 + head + room));
    uint8_t* chunk = out_.data() + at;
    if (!default_image) put_u32be(chunk + 8, sequence_++);
    const uint64_t packed = deflate_rows(encoder, rows_.data(), rows_.size(), chunk + 8 + head, room);
    if (packed == 0) return false;
    finish_png_chunk(chunk, default_image ? "IDAT" : "fdAT", uint32_t(head + packed));
    out_.resize(size_t(at + 12 + head + packed));
    ++frames_;
    return true;
}

const std::vector<uint8_t>& apng_writer::finish() {
    uint8_t* actl = out_.data() + actl_;
    put_u32be(actl + 8, frames_);
    finish_png_chunk(actl, "acTL", 8);
    const size_t at = out_.size();
    out_.resize(at + 12);
    finish_png_chunk(out_.data() + at, "IEND", 0);
    return out_;
}
