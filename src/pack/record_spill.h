// The new records of a pack, kept in a scratch file of the staged folder until the new
// archive is written, so that no number of edits is ever held in memory at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/new_archive.h"
#include "platform/input_file.h"
#include "platform/staged_files.h"

class record_spill final : public record_store {
public:
    explicit record_spill(staged_files& staged) : staged_(staged) {}
    ~record_spill() { close_input_file(file_); }
    record_spill(const record_spill&) = delete;
    record_spill& operator=(const record_spill&) = delete;

    // Keeps `bytes`; false, with the staged files' error(), when they cannot be written.
    bool add(const std::vector<uint8_t>& bytes, uint64_t& at);
    bool read(uint64_t at, uint8_t* out, uint32_t length) override;

private:
    staged_files& staged_;
    input_file file_;
    bool made_ = false;
    uint64_t length_ = 0;
};
