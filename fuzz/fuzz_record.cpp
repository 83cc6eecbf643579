// Fuzz target: one arbitrary record through the decoders, compositors and writers, for
// any entry number, with an arbitrary overlay record behind it for portraits; the
// other frames of sheets and portraits and their animations too, and BMP or PNG files.
//
// Input layout:
//   bytes 0-1  big-endian: bit 15 PNG files, bit 14 the other frames too (--frames),
//              bit 13 their animations (--animate), bits 0-12 the entry number, modulo
//              1551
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
    const bool png = (data[0] & 0x80) != 0, frames = (data[0] & 0x40) != 0, animate = (data[0] & 0x20) != 0;
    int n = ((data[0] & 0x1F) << 8 | data[1]) % 1551;
    size_t length = std::min(size_t(data[2]) << 16 | size_t(data[3]) << 8 | data[4], size - 5);
    harness::outcome result = harness::run_record(n, png, frames, animate, data + 5, length, data + 5 + length, size - 5 - length, scratch);
    // Every file it writes is published: nothing fails in the scratch directory.
    if (!result.opened || result.pass == pass_result::failed) __builtin_trap();
    return 0;
}
