// A new archive made of an original one without holding either in memory: the original's
// bytes with a header and index of its own, and new records after its end. It is read
// as any archive is, by the walk and by the file that writes it.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "byte_source.h"

class patched_archive final : public byte_source {
public:
    // The original (which must hold its whole index) as it is, named `name`.
    patched_archive(byte_source& original, const uint8_t* head, const char* name);

    // The header and the index as they are now.
    uint8_t* index_table() { return head_.data() + ARCHIVE_HEADER_LENGTH; }
    // Entry n given `record`, after every byte before it: false when the archive would
    // then be longer than the index's 32-bit offsets reach. `record` is not copied.
    bool append(int n, const std::vector<uint8_t>& record);
    // Whether any entry was given a new record.
    bool changed() const { return !added_.empty(); }

    int64_t read(uint64_t offset, uint8_t* out, uint32_t length) override;

private:
    struct added_record {
        uint64_t offset;
        const std::vector<uint8_t>* bytes;
    };
    byte_source& original_;
    std::vector<uint8_t> head_;  // the header and the index table
    std::vector<added_record> added_;
};

// Index offsets are 32 bits: no archive, old or new, may be longer.
constexpr uint64_t LARGEST_ARCHIVE = 0xFFFFFFFF;
