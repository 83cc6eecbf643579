#include "archive/patched_archive.h"

#include <algorithm>
#include <cstring>

#include "archive/container.h"

patched_archive::patched_archive(byte_source& original, const uint8_t* head, const char* name)
    : original_(original), head_(head, head + ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE) {
    length_ = present_ = original.length();
    name_ = name;
}

bool patched_archive::append(int n, const std::vector<uint8_t>& record) {
    if (length_ + record.size() > LARGEST_ARCHIVE) return false;
    put_entry_in(index_table(), n, {uint32_t(length_), uint32_t(record.size())});
    if (!record.empty()) added_.push_back({length_, &record});
    length_ += record.size();
    present_ = length_;
    return true;
}

int64_t patched_archive::read(uint64_t offset, uint8_t* out, uint32_t length) {
    uint64_t done = 0;
    while (done < length && offset + done < length_) {
        const uint64_t at = offset + done;
        const uint64_t wanted = length - done;
        uint64_t count;
        if (at < head_.size()) {
            count = std::min<uint64_t>(wanted, head_.size() - at);
            std::memcpy(out + done, head_.data() + at, size_t(count));
        } else if (at < original_.length()) {
            count = std::min<uint64_t>(wanted, original_.length() - at);
            const int64_t got = original_.read(at, out + done, uint32_t(count));
            if (got < 0) {
                failure_ = original_.failure();
                return -1;
            }
            if (got == 0) break;
            count = uint64_t(got);
        } else {
            // The record that holds `at`: the last one that begins at or before it.
            const auto record = std::upper_bound(added_.begin(), added_.end(), at,
                                                 [](uint64_t a, const added_record& r) { return a < r.offset; }) -
                                1;
            const uint64_t inside = at - record->offset;
            count = std::min<uint64_t>(wanted, record->bytes->size() - inside);
            std::memcpy(out + done, record->bytes->data() + inside, size_t(count));
        }
        done += count;
    }
    return int64_t(done);
}
