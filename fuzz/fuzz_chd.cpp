// Fuzz target: arbitrary bytes as a CHD image, through its header, its map and its
// tracks, and then reads of the BIN file it reads as: its first frames, its last, and a
// few hundred more spread over it, each through whatever hunks hold them (their codecs,
// their CRCs, copies of other hunks). A read ends with bytes or a failure, never past
// the BIN file's end, and a failure is said as damage.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "disc/read/medium_file.h"
#include "harness.h"

namespace {

constexpr uint64_t PIECE = 3 * 2352 + 17;  // across frames and hunks, at odd places
constexpr uint64_t READS = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = harness::process_scratch() + "/fuzz.chd";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) __builtin_trap();
    if (size && std::fwrite(data, 1, size, out) != size) __builtin_trap();
    std::fclose(out);
    medium_file file;
    open_failure failure;
    std::string refusal;
    if (!open_medium_bytes(path, file, failure, refusal)) return 0;
    if (!file.chd) {
        close_input_file(file);
        return 0;
    }
    std::vector<uint8_t> piece(PIECE + 1, 0xA5);
    const uint64_t length = file.length, step = length / READS + 1;
    bool failed = false;
    for (uint64_t at = 0; at < length; at += step) {
        for (const uint64_t offset : {at, length - std::min(length, PIECE)}) {
            unsigned long error = 0;
            const int64_t got = read_at(file, offset, piece.data(), PIECE, &error);
            if (got < -1 || got > int64_t(PIECE) || (got >= 0 && uint64_t(got) > length - offset)) __builtin_trap();
            if (piece[PIECE] != 0xA5) __builtin_trap();
            if (got < 0) failed = true;
        }
    }
    if (failed && damage_of(file).empty()) __builtin_trap();
    close_input_file(file);
    return 0;
}
