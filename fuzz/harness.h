// Runs the tool's own extraction code on bytes, inside the calling process: the fuzz
// targets, the replay of their findings and the damage tests all come through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace harness {

constexpr int NOT_OPENED = -2;

struct outcome {
    int pass = 0;         // extract_all's result: 0, or -1 for a wrong magic; or NOT_OPENED
    int exit_status = -1; // the status a fatal path ended the process with, or -1
};

// `data` is written as the archive file in `scratch`, and the whole pass runs on it
// with the bitmaps going to `scratch`/out/.
outcome run_archive(const uint8_t* data, size_t size, const std::string& scratch);

// One record through the per-entry code for entry n, with `overlay` as the record of
// every overlay entry (what a portrait reads behind its header); as PNG files with
// `png`, and with `frames` the other frames of sheets and portraits too.
outcome run_record(int n, bool png, bool frames, const uint8_t* record, size_t record_size, const uint8_t* overlay,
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
