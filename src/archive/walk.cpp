#include "archive/walk.h"

index_load archive_walk::begin() {
    next_ = 0;
    return load_index(buffers_, archive_);
}

bool archive_walk::next() {
    if (next_ >= ENTRY_COUNT) return false;
    decode(next_);
    return true;
}

void archive_walk::decode(int n) {
    decode_entry(buffers_, archive_, n, entry_);
    next_ = n + 1;
}
