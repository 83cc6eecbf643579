#include "archive/new_archive.h"

#include <algorithm>
#include <cstring>

#include "archive/container.h"

bool record_is_its_own(const uint8_t* index_table, int n, uint64_t archive_length) {
    const index_entry own = entry_in(index_table, n);
    const uint64_t first = own.offset, end = first + own.size;
    if (own.size == 0 || first < ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE || end > archive_length) return false;
    if (n + 1 < ENTRY_COUNT && repeats_the_record_before(entry_in(index_table, n + 1))) return false;
    for (int m = 0; m < ENTRY_COUNT; ++m) {
        if (m == n) continue;
        const index_entry other = entry_in(index_table, m);
        if (other.size != 0 && other.offset < end && first < uint64_t(other.offset) + other.size) return false;
    }
    return true;
}

new_archive::new_archive(byte_source& original, const uint8_t* head, record_store& store, const char* name)
    : original_(original), store_(store), head_(head, head + ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE) {
    length_ = present_ = original.length();
    name_ = name;
}

bool new_archive::place(int n, uint64_t stored, uint32_t size, bool over_old) {
    const index_entry old = entry_in(index_table(), n);
    uint64_t offset = length_;
    if (over_old && size <= old.size) offset = old.offset;
    if (offset == length_ && length_ + size > LARGEST_ARCHIVE) return false;
    put_entry_in(index_table(), n, {uint32_t(offset), size});
    if (size > 0) {
        const placed_record record{offset, size, stored};
        records_.insert(std::upper_bound(records_.begin(), records_.end(), offset,
                                         [](uint64_t at, const placed_record& r) { return at < r.offset; }),
                        record);
    }
    if (offset == length_) length_ += size;
    present_ = length_;
    return true;
}

int64_t new_archive::read(uint64_t offset, uint8_t* out, uint32_t length) {
    uint64_t done = 0;
    while (done < length && offset + done < length_) {
        const uint64_t at = offset + done;
        uint64_t count = std::min<uint64_t>(length - done, length_ - at);
        // The last record that begins at or before `at`, and the first after it.
        const auto after = std::upper_bound(records_.begin(), records_.end(), at,
                                            [](uint64_t a, const placed_record& r) { return a < r.offset; });
        if (after != records_.begin() && at < std::prev(after)->offset + std::prev(after)->size) {
            const placed_record& r = *std::prev(after);
            count = std::min<uint64_t>(count, r.offset + r.size - at);
            if (!store_.read(r.stored + (at - r.offset), out + done, uint32_t(count))) {
                failure_ = read_failure();
                return -1;
            }
        } else if (at < head_.size()) {
            count = std::min<uint64_t>(count, head_.size() - at);
            std::memcpy(out + done, head_.data() + at, size_t(count));
        } else {
            if (after != records_.end()) count = std::min<uint64_t>(count, after->offset - at);
            const int64_t got = original_.read(at, out + done, uint32_t(count));
            if (got < 0) {
                failure_ = original_.failure();
                return -1;
            }
            if (got == 0) break;
            count = uint64_t(got);
        }
        done += count;
    }
    return int64_t(done);
}
