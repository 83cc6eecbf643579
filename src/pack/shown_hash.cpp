// The number is taken of a picture's stored form, which the decoders leave in the
// buffers: its palette's colour words (bit 15, no colour's, left out), its pixels as the
// pixel buffer holds them (indices; 4-bit ones two a byte; direct colour as blue, green
// and red), and each other frame's indices. A picture as its file shows it is brought to
// that form first, so that both give the same number for the same picture.
#include "pack/shown_hash.h"

#include <cstring>

namespace {

// A multiply-and-fold mix of 64-bit words: fast, and ample for telling pictures apart
// (the proof guards against the tool's own mistakes, not against a chosen collision).
class hasher {
public:
    void add(uint64_t word) {
        state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ull;
        state_ ^= state_ >> 29;
    }
    void add_bytes(const uint8_t* bytes, uint64_t length) {
        uint64_t at = 0;
        for (; at + 8 <= length; at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            add(word);
        }
        uint64_t last = 0;
        if (length > at) std::memcpy(&last, bytes + at, size_t(length - at));
        add(last ^ length << 56);
    }
    uint64_t value() const { return state_ ^ state_ >> 31; }

private:
    uint64_t state_ = 0x243F6A8885A308D3ull;
};

void add_head(hasher& h, entry_kind kind, uint32_t width, uint32_t height, picture_form form) {
    h.add(uint64_t(kind) << 8 | 1);
    h.add(uint64_t(width) << 32 | height);
    h.add(uint64_t(form));
}

// The pixels as stored: 4-bit ones two a byte, an odd count's last byte holding one in its
// high nibble.
void add_pixels(hasher& h, picture_form form, const uint8_t* pixels, uint64_t area) {
    if (form != picture_form::palette_4) {
        h.add_bytes(pixels, form == picture_form::direct ? 3 * area : area);
        return;
    }
    h.add_bytes(pixels, area / 2);
    h.add(area % 2 ? uint64_t(pixels[area / 2] & 0xF0) | uint64_t(1) << 56 : 0);
}

}  // namespace

uint64_t shown_hash(entry_kind kind, const shown_picture& p, const std::vector<std::vector<uint8_t>>& frames) {
    hasher h;
    add_head(h, kind, p.width, p.height, p.form);
    const size_t entries = p.palette.size() / 3;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* rgb = &p.palette[3 * i];
        h.add(uint64_t(rgb[0] >> 3 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3) << 10));
    }
    const uint64_t area = p.area();
    std::vector<uint8_t> stored;
    if (p.form == picture_form::palette_4) {
        stored.assign(size_t((area + 1) / 2), 0);
        for (uint64_t i = 0; i < area; ++i) put_nibble(stored.data(), i, p.pixels[size_t(i)]);
    } else if (p.form == picture_form::direct) {
        stored.resize(size_t(3 * area));
        for (uint64_t i = 0; i < area; ++i)
            for (int c = 0; c < 3; ++c) stored[size_t(3 * i + c)] = p.pixels[size_t(3 * i + 2 - c)];
    }
    add_pixels(h, p.form, (stored.empty() ? p.pixels : stored).data(), area);
    for (const std::vector<uint8_t>& frame : frames) h.add_bytes(frame.data(), frame.size());
    return h.value();
}

uint64_t shown_hash(const archive_walk& walk, uint8_t* canvas) {
    const decoded_entry& entry = walk.entry();
    hasher h;
    if (entry.status != entry_status::picture) {
        h.add(uint64_t(entry.kind) << 8 | (uint64_t(entry.status) + 2));
        return h.value();
    }
    const picture& p = entry.image;
    add_head(h, entry.kind, p.width, p.height, p.form);
    for (uint32_t i = 0; i < p.palette_size; ++i) h.add((uint32_t(p.palette[2 * i]) << 8 | p.palette[2 * i + 1]) & 0x7FFF);
    const uint64_t area = uint64_t(p.width) * p.height;
    add_pixels(h, p.form, p.pixels, area);
    for (uint32_t f = 1; walk.draw_frame(f, canvas); ++f) h.add_bytes(canvas, area);
    return h.value();
}
