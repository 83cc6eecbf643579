// Runs the tool's own extraction code on bytes, inside the calling process: the fuzz
// targets, the replay of their findings and the damage tests all come through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "run/pass.h"

namespace harness {

struct outcome {
    bool opened = false;  // the archive was found and opened
    pass_result pass = pass_result::failed;
    int exit_status = -1;  // the status the pass ended with; -1 when it did not run
};

// `data` is written as the archive file in `scratch`, and the whole pass runs on it
// with the bitmaps going to `scratch`/out/.
outcome run_archive(const uint8_t* data, size_t size, const std::string& scratch);

// One record through the per-entry code for entry n, with `overlay` as the record of
// every overlay entry (what a portrait reads behind its header); as PNG files with
// `png`, and with `frames` the other frames of sheets and portraits too, with `animate`
// their animations.
outcome run_record(int n, bool png, bool frames, bool animate, const uint8_t* record, size_t record_size, const uint8_t* overlay,
                   size_t overlay_size, const std::string& scratch);

// `data` as a disc image, drive D: its first byte chooses the form (the layout at the
// top of fuzz_disc.cpp), then the lookup of CG.KWZ on it and the reads the pass makes
// (the header, the index, every entry's record), without decoding.
outcome run_disc(const uint8_t* data, size_t size, const std::string& scratch);

// A new scratch directory under $TIVOKA_SCRATCH_ROOT, else on tmpfs where there is
// one; the caller removes it.
std::string make_scratch();

// A scratch directory for the whole process, removed when the process exits.
const std::string& process_scratch();

}  // namespace harness
