// A new archive made of an original one without holding either in memory: the original's
// bytes with a header and index of its own, each changed record written over its old
// record where it fits there and nothing else reads those bytes, else after the end. It
// is read as any archive is, by the walk and by whatever writes it out.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "byte_source.h"

// Index offsets are 32 bits: no archive, old or new, may be longer.
constexpr uint64_t LARGEST_ARCHIVE = 0xFFFFFFFF;

// Where new records wait until they are written: each kept at a place of its own.
class record_store {
public:
    virtual bool read(uint64_t at, uint8_t* out, uint32_t length) = 0;

protected:
    ~record_store() = default;
};

// Whether entry n's record is its own: no other entry's record shares a byte with it, no
// entry of size 0 after it decodes it again, and it lies past the index. Only then may a
// new record go over it.
bool record_is_its_own(const uint8_t* index_table, int n, uint64_t archive_length);

class new_archive final : public byte_source {
public:
    // The original (which must hold its whole index) as it is, named `name`.
    new_archive(byte_source& original, const uint8_t* head, record_store& store, const char* name);

    // The header and the index as they are now.
    uint8_t* index_table() { return head_.data() + ARCHIVE_HEADER_LENGTH; }
    const uint8_t* head() const { return head_.data(); }
    // Entry n given its new record, `size` bytes kept at `stored`: over its old record
    // when `over_old` and it fits there, else after every byte before it. False when
    // the archive would then be longer than the index's 32-bit offsets reach.
    bool place(int n, uint64_t stored, uint32_t size, bool over_old);
    // Whether any entry was given a new record.
    bool changed() const { return !records_.empty(); }

    // A new record's bytes in the archive: where, how many, and where they are kept.
    struct placed_record {
        uint64_t offset;
        uint32_t size;
        uint64_t stored;
    };
    // Sorted by their place; those past the original's end are its growth.
    const std::vector<placed_record>& records() const { return records_; }
    uint64_t original_length() const { return original_.length(); }

    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override;

private:
    byte_source& original_;
    record_store& store_;
    std::vector<uint8_t> head_;  // the header and the index table
    std::vector<placed_record> records_;
};
