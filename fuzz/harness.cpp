#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "archive/archive.h"
#include "archive_builder.h"
#include "disc_image_builder.h"
#include "overlay_records.h"
#include "bitmap/bitmap.h"
#include "extraction_state.h"
#include "platform/platform.h"
#include "process_ended.h"
#include "run/run.h"

namespace fs = std::filesystem;

// Present in sanitized builds: where sanitizer reports go.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace harness {

namespace {

// Sets up the extraction state as the tool does at its start, runs `body`, and takes
// down again what a fatal path would have left to the end of the process.
// `open_the_archive` opens the archive; when it finds none, the body does not run and the outcome's
// pass is NOT_OPENED.
// With `png` the pictures are PNG files; with `frames` the other frames of sheets and
// portraits are written too.
template <typename Open, typename Body>
outcome with_state(const std::string& scratch, Open open_the_archive, Body body, bool png = false,
                   bool frames = false) {
    outcome result;
    fs::create_directories(scratch + "/out");
    if (!configure_output(scratch + "/out/", png, false)) std::abort();
    extraction.frames = frames;
    if (!allocate_buffers()) std::abort();
    extraction.archive_path = "D:\\CG.KWZ";
    extraction.entry_failed = false;
    extraction.index_entries = 0;
    extraction.record_unread = false;
    // The tool's console output (thousands of lines for a damaged archive) is not
    // wanted here; sanitizer reports still reach the real standard error.
    std::fflush(nullptr);
    int saved_stdout = dup(1), saved_stderr = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(saved_stderr)));
    extraction.archive = open_the_archive();
    try {
        result.pass = extraction.archive ? body() : NOT_OPENED;
    } catch (const process_ended& ended) {
        result.exit_status = ended.status;
    }
    std::fflush(nullptr);
    dup2(saved_stdout, 1);
    dup2(saved_stderr, 2);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(2)));
    close(saved_stdout);
    close(saved_stderr);
    if (extraction.archive) close_archive(extraction.archive);
    extraction.archive = nullptr;
    std::memset(extraction.palette, 0, sizeof extraction.palette);
    release_buffers();
    return result;
}

}  // namespace

outcome run_archive(const uint8_t* data, size_t size, const std::string& scratch) {
    std::string path = scratch + "/CG.KWZ";
    if (!sample::write_file(path, sample::bytes(data, data + size))) std::abort();
    return with_state(scratch, [&path] { return open_archive_file(path.c_str()); },
                      [] { return extract_all("CGKWZ"); });
}

outcome run_record(int n, bool png, bool frames, const uint8_t* record, size_t record_size, const uint8_t* overlay,
                   size_t overlay_size, const std::string& scratch) {
    // An archive holding the record as entry n and the overlay as every overlay record
    // the portraits name; every other entry is empty. The empty archive is built once,
    // and each run adds its two records behind it and points the index at them.
    static const sample::bytes empty_archive = [] {
        sample::archive a;
        for (auto& entry : a.records) entry = sample::bytes();
        return a.build();
    }();
    static const std::vector<int> overlays = sample::overlay_records();
    sample::bytes archive = empty_archive;
    const uint32_t record_at = uint32_t(archive.size()), overlay_at = uint32_t(record_at + record_size);
    archive.insert(archive.end(), record, record + record_size);
    archive.insert(archive.end(), overlay, overlay + overlay_size);
    for (int m : overlays) sample::put_index_entry(archive, m, {overlay_at, uint32_t(overlay_size)});
    sample::put_index_entry(archive, n, {record_at, uint32_t(record_size)});
    std::string path = scratch + "/CG.KWZ";
    if (!sample::write_file(path, archive)) std::abort();
    return with_state(
        scratch, [&path] { return open_archive_file(path.c_str()); },
        [n] {
            if (!load_index()) std::abort();
            extract_entry("CGKWZ", n);
            return 0;
        },
        png, frames);
}

outcome run_disc(const uint8_t* data, size_t size, const std::string& scratch) {
    if (size == 0) return {};
    // Form 2: the bytes are a CUE sheet's text, named fifo.cue beside a FIFO fifo.bin
    // (which the reader must never open) and an image of the harness's own, disc.bin
    // (raw, MODE1) and disc.iso. Forms 1 and 3: a BIN (MODE1, MODE2) that a sheet of the
    // harness's names. Form 0: the image on its own.
    const int form = data[0] % 4;
    const std::string bin = scratch + "/disc.bin", sheet = scratch + "/disc.cue";
    std::string image = bin;
    if (form == 2) {
        static const sample::bytes iso = [] {
            sample::archive a;
            for (auto& entry : a.records) entry = sample::bytes();
            a.records[0] = sample::standard_record(3, 2, 8, {0x7FFF, 0x001F}, {0, 1, 0, 1, 1, 0});
            return sample::iso_image({{"CG.KWZ;1", a.build()}});
        }();
        const std::string fifo = scratch + "/fifo.bin";
        if (access(fifo.c_str(), F_OK) != 0 && mkfifo(fifo.c_str(), 0600) != 0) std::abort();
        image = scratch + "/fifo.cue";
        if (!sample::write_file(image, sample::bytes(data + 1, data + size)) || !sample::write_file(bin, sample::raw_data_track(iso, 1)) ||
            !sample::write_file(scratch + "/disc.iso", iso))
            std::abort();
    } else {
        if (!sample::write_file(bin, sample::bytes(data + 1, data + size))) std::abort();
        if (form != 0) {
            const std::string text = sample::cue_sheet("disc.bin", form == 1 ? 1 : 2, (size - 1) / 2352);
            if (!sample::write_file(sheet, sample::bytes(text.begin(), text.end()))) std::abort();
            image = sheet;
        }
    }
    setenv("TIVOKA_DRIVE_D", image.c_str(), 1);
    return with_state(scratch, [] { return open_drive_archive("D:\\CG.KWZ", "D"); }, [] {
        // Everything the pass reads: the header, the index, every entry's record.
        if (!load_index()) return -1;
        for (int n = 0; n < ENTRY_COUNT; ++n) read_entry(n, 0);
        return 0;
    });
}

std::string make_scratch() {
    const char* root = std::getenv("TIVOKA_SCRATCH_ROOT");
    fs::path base = root && *root                  ? fs::path(root)
                    : fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path();
    std::string pattern = (base / "tivoka-harness-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

const std::string& process_scratch() {
    static const std::string scratch = make_scratch();
    // Registered after the string is made, so it runs before the string is destroyed.
    static const bool removed_at_exit =
        std::atexit([] { std::error_code ignored; fs::remove_all(process_scratch(), ignored); }) == 0;
    (void)removed_at_exit;
    return scratch;
}

}  // namespace harness
