// Which of an entry's frames are new: those whose pixels differ from the entry's picture
// and from every frame before them, compared by a 64-bit hash (FNV-1a), so that two
// different pictures of one entry pass for the same with a chance of about one in 10^19.
#pragma once

#include <algorithm>
#include <cstdint>

#include "picture.h"

class frame_hashes {
public:
    void start(const picture& image) {
        count_ = 0;
        seen_[count_++] = hash_of(image);
    }
    // True, and remembered, when `frame` differs from every picture seen for the entry.
    bool is_new(const picture& frame) {
        const uint64_t hash = hash_of(frame);
        if (std::find(seen_, seen_ + count_, hash) != seen_ + count_) return false;
        if (count_ < MOST) seen_[count_++] = hash;
        return true;
    }

private:
    static uint64_t hash_of(const picture& p) {
        const uint64_t length = uint64_t(p.width) * p.height;
        uint64_t hash = 0xCBF29CE484222325ull;
        for (uint64_t i = 0; i < length; ++i) hash = (hash ^ p.pixels[i]) * 0x100000001B3ull;
        return hash;
    }
    static constexpr int MOST = 256;
    uint64_t seen_[MOST] = {};
    int count_ = 0;
};
