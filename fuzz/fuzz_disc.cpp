// Fuzz target: arbitrary bytes as a disc image or a CUE sheet, through the recognition
// of the medium, the lookup of CG.KWZ in its root directory and the reads of the pass.
//
// Input layout:
//   byte 0     % 4 = 0: the rest is an image on its own;
//              % 4 = 1 or 3: the rest is a BIN file that a CUE sheet names (MODE1, MODE2);
//              % 4 = 2: the rest is a CUE sheet's text (or an MDS or CCD file), beside
//              images of the harness's own (disc.bin, disc.iso, fifo.img, fifo.mdf) and
//              a FIFO (fifo.bin) that must never be opened
//   bytes 1 .. the image or the sheet
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = harness::process_scratch();
    harness::outcome result = harness::run_disc(data, size, scratch);
    // Whatever the image holds, the reads end in a result: a pass that stops does so only
    // for an unreadable header or index, and ends with status 1.
    if (result.opened && result.pass == pass_result::failed && result.exit_status != 1) __builtin_trap();
    return 0;
}
