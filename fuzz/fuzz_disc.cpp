// Fuzz target: arbitrary bytes as a disc image read through libcdio, through the lookup
// of CG.KWZ in its root directory and the reads of the pass.
//
// Input layout:
//   byte 0     even: the rest is an image on its own; odd: the rest is a BIN file that a
//              CUE sheet names (MODE1 when byte 0 % 4 is 1, else MODE2)
//   bytes 1 .. the image
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = harness::process_scratch();
    harness::outcome result = harness::run_disc(data, size, scratch);
    // Whatever the image holds, the reads end in a result, never in a fatal path but
    // the one for an unreadable header or index.
    if (result.exit_status != -1 && result.exit_status != 1) __builtin_trap();
    return 0;
}
