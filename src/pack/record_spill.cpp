/*
 * Appends records to one scratch file and reads them back by the offset add() gave, with length_
 * as both the next offset and the limit for reads.
 */
#include "pack/record_spill.h"

namespace {

constexpr const char* SPILL = "records";

}  // namespace

bool record_spill::add(const std::vector<uint8_t>& bytes, uint64_t& at) {
    if (!made_ && !(made_ = staged_.make_scratch(SPILL))) return false;
    at = length_;
    if (!bytes.empty() && !staged_.write_at(staged_.scratch_path(SPILL), at, bytes.data(), bytes.size())) return false;
    // Counted after the write succeeds, so a failed add leaves the next offset unchanged.
    length_ += bytes.size();
    return true;
}

bool record_spill::read(uint64_t at, uint8_t* out, uint32_t length) {
    // Opened at the first read and kept open for later ones.
    if (!file_.is_open()) {
        open_failure failure;
        if (!made_ || !open_input_file(staged_.scratch_path(SPILL), file_, failure)) return false;
    }
    return at + length <= length_ && read_at(file_, at, out, length, nullptr) == int64_t(length);
}
