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

void add_picture(hasher& h, entry_kind kind, const shown_picture& p) {
    h.add(uint64_t(kind) << 8 | 1);
    h.add(uint64_t(p.width) << 32 | p.height);
    h.add(uint64_t(p.form));
    h.add_bytes(p.palette.data(), p.palette.size());
    h.add_bytes(p.pixels.data(), p.pixels.size());
}

}  // namespace

uint64_t shown_hash(entry_kind kind, const shown_picture& picture, const std::vector<std::vector<uint8_t>>& frames) {
    hasher h;
    add_picture(h, kind, picture);
    for (const std::vector<uint8_t>& frame : frames) h.add_bytes(frame.data(), frame.size());
    return h.value();
}

uint64_t shown_hash(const archive_walk& walk, shown_picture& scratch, uint8_t* canvas) {
    const decoded_entry& entry = walk.entry();
    hasher h;
    if (entry.status != entry_status::picture) {
        h.add(uint64_t(entry.kind) << 8 | (uint64_t(entry.status) + 2));
        return h.value();
    }
    show_picture(entry.image, scratch);
    add_picture(h, entry.kind, scratch);
    const uint64_t area = scratch.area();
    for (uint32_t f = 1; walk.draw_frame(f, canvas); ++f) h.add_bytes(canvas, area);
    return h.value();
}
