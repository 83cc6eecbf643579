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

#include "archive/container.h"
#include "archive/new_archive.h"
#include "archive_builder.h"
#include "disc/read/drive_lookup.h"
#include "disc_image_builder.h"
#include "pack/image.h"
#include "overlay_records.h"
#include "run/pass.h"

namespace fs = std::filesystem;

// Present in sanitized builds: where sanitizer reports go.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace harness {

namespace {

// Begins a pass as the tool does, opens the archive with `open_the_archive`, runs `body`
// and ends the pass; when no archive is opened, the body does not run. With `png` the pictures are PNG files; with `frames` the other
// frames of sheets and portraits are written too.
template <typename Open, typename Body>
outcome with_state(const std::string& scratch, Open open_the_archive, Body body, bool png = false,
                   bool frames = false, bool animate = false) {
    outcome result;
    fs::create_directories(scratch + "/out");
    pass_settings settings;
    settings.naming.directory = scratch + "/out/";
    settings.naming.png = png;
    settings.frames = frames;
    settings.animate = animate;
    pass_state state;
    if (!begin_pass(state, settings)) std::abort();
    state.archive_path = "D:\\CG.KWZ";
    // The tool's console output (thousands of lines for a damaged archive) is not
    // wanted here; sanitizer reports still reach the real standard error.
    std::fflush(nullptr);
    int saved_stdout = dup(1), saved_stderr = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(saved_stderr)));
    opened_archive archive;
    if (open_the_archive(archive)) {
        state.archive = archive.source;
        result.opened = true;
        result.pass = body(state);
        result.exit_status = end_pass(state, result.pass);
    }
    std::fflush(nullptr);
    dup2(saved_stdout, 1);
    dup2(saved_stderr, 2);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(2)));
    close(saved_stdout);
    close(saved_stderr);
    close_archive(archive);
    return result;
}

}  // namespace

outcome run_archive(const uint8_t* data, size_t size, const std::string& scratch) {
    std::string path = scratch + "/CG.KWZ";
    if (!sample::write_file(path, sample::bytes(data, data + size))) std::abort();
    return with_state(
        scratch, [&path](opened_archive& archive) { return open_archive_file(path, archive); },
        [](pass_state& state) { return extract_all(state); });
}

outcome run_record(int n, bool png, bool frames, bool animate, const uint8_t* record, size_t record_size, const uint8_t* overlay,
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
        scratch, [&path](opened_archive& archive) { return open_archive_file(path, archive); },
        [n](pass_state& state) {
            if (load_index(state) != pass_result::completed) std::abort();
            return extract_entry(state, n) ? pass_result::completed : pass_result::failed;
        },
        png, frames, animate);
}

namespace {

// New records kept in memory.
class memory_store final : public record_store {
public:
    explicit memory_store(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool read(uint64_t at, uint8_t* out, uint32_t length) override {
        if (at + length > bytes_.size()) return false;
        std::memcpy(out, bytes_.data() + at, length);
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

// What tivoka-pack makes of a disc, by its own steps: the new image laid out, the original
// copied into a staged folder, the archive in that copy given a record of entry 0 after
// its end (so that it grows, and moves where anything follows it), written onto the image
// and read back, as an ISO image and as BIN/CUE files; then the staged folder removed.
void rebuild_the_disc(opened_archive& archive, const std::string& scratch) {
    if (archive.source != &archive.disc || archive.disc.present() < archive.disc.length()) return;
    for (const image_form form : {image_form::iso, image_form::cue}) {
        image_job job;
        job.form = form;
        job.output = scratch + (form == image_form::iso ? "/new.iso" : "/new.cue");
        image_failure failure;
        staged_files staged;
        disc_file_source copy;
        if (!prepare_image(archive, job, failure) || !staged.open(job.output) || !copy_image(archive, job, staged, failure) ||
            !open_staged_archive(job, staged, copy, failure))
            continue;
        std::vector<uint8_t> head(ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE);
        if (copy.read(0, head.data(), uint32_t(head.size())) != int64_t(head.size())) continue;
        memory_store store(std::vector<uint8_t>(4096, 0x5A));
        new_archive made(copy, head.data(), store, "");
        if (!made.place(0, 0, 4096, false) || !write_new_archive(job, staged, copy, made, failure)) continue;
        copy.close();
        disc_file_source back;
        prove_staged_image(job, staged, archive.disc.track, back, failure);
    }
}

}  // namespace

outcome run_disc(const uint8_t* data, size_t size, const std::string& scratch) {
    if (size == 0) return {};
    // Form 2: the bytes are a CUE sheet's text (or an MDS or CCD file), named fifo.cue
    // beside a FIFO fifo.bin (which the reader must never open) and an image of the
    // harness's own, disc.bin (raw, MODE1), disc.iso, and fifo.img and fifo.mdf, copies
    // of disc.bin, which a CCD or an MDS file of that name reads. Forms 1 and 3: a BIN (MODE1, MODE2) that a sheet of the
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
        static const sample::bytes raw = sample::raw_data_track(iso, 1);
        if (!sample::write_file(image, sample::bytes(data + 1, data + size)) || !sample::write_file(bin, raw) ||
            !sample::write_file(scratch + "/disc.iso", iso) || !sample::write_file(scratch + "/fifo.img", raw) ||
            !sample::write_file(scratch + "/fifo.mdf", raw))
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
    return with_state(
        scratch,
        [&scratch](opened_archive& archive) {
            if (!open_drive_archive("D:\\CG.KWZ", "D", archive)) return false;
            rebuild_the_disc(archive, scratch);
            return true;
        },
        [](pass_state& state) {
            // Everything the pass reads: the header, the index, every entry's record.
            const pass_result loaded = load_index(state);
            if (loaded != pass_result::completed) return loaded;
            entry_note problem;
            for (int n = 0; n < ENTRY_COUNT; ++n) read_entry(state.buffers, *state.archive, n, 0, problem);
            return pass_result::completed;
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
