// Fuzz target: one arbitrary record through the decoders, compositors and writers, for
// any entry number, with an arbitrary overlay record behind it for portraits.
//
// Input layout:
//   bytes 0-1  entry number, big-endian, taken modulo 1551
//   bytes 2-4  record length L, big-endian
//   bytes 5 .. the record: L bytes, or as many as there are
//   then       the overlay record: the rest
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = harness::process_scratch();
    if (size < 5) return 0;
    int n = (data[0] << 8 | data[1]) % 1551;
    size_t length = std::min(size_t(data[2]) << 16 | size_t(data[3]) << 8 | data[4], size - 5);
    harness::outcome result = harness::run_record(n, data + 5, length, data + 5 + length, size - 5 - length, scratch);
    if (result.exit_status != -1) __builtin_trap();
    return 0;
}
