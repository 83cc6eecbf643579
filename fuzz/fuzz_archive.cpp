// Fuzz target: the whole pass over an arbitrary archive file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = harness::process_scratch();
    harness::outcome result = harness::run_archive(data, size, scratch);
    // Whatever the bytes, the run is either complete or stopped by a wrong magic.
    if (!result.opened || result.pass == pass_result::failed) __builtin_trap();
    return 0;
}
