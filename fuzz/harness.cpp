#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "archive/archive.h"
#include "big_endian.h"
#include "extraction_state.h"
#include "bitmap/bitmap.h"
#include "process_ended.h"
#include "run/run.h"

namespace fs = std::filesystem;

// Present in sanitized builds: where sanitizer reports go.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace harness {

namespace {

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Sets up the extraction state as the tool does at its start, runs `body`, and takes
// down again what a fatal path would have left to the end of the process.
template <typename Body>
outcome with_state(const std::string& archive_path, const std::string& scratch, Body body) {
    outcome result;
    fs::create_directories(scratch + "/out");
    set_output_directory(scratch + "/out/");
    if (!allocate_buffers()) std::abort();
    extraction.archive = std::fopen(archive_path.c_str(), "rb");
    if (!extraction.archive) std::abort();
    // The tool's console output (thousands of lines for a damaged archive) is not
    // wanted here; sanitizer reports still reach the real standard error.
    std::fflush(nullptr);
    int saved_stdout = dup(1), saved_stderr = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(saved_stderr)));
    try {
        result.pass = body();
    } catch (const process_ended& ended) {
        result.exit_status = ended.status;
    }
    std::fflush(nullptr);
    dup2(saved_stdout, 1);
    dup2(saved_stderr, 2);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(2)));
    close(saved_stdout);
    close(saved_stderr);
    if (extraction.output) std::fclose(extraction.output);
    extraction.output = nullptr;
    std::fclose(extraction.archive);
    extraction.archive = nullptr;
    std::memset(extraction.palette, 0, sizeof extraction.palette);
    release_buffers();
    return result;
}

void put_be32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (24 - 8 * i));
}

void put_index_entry(std::vector<uint8_t>& archive, int n, uint32_t offset, uint32_t size) {
    size_t at = ARCHIVE_HEADER_LENGTH + size_t(n) * INDEX_ENTRY_SIZE;
    put_be32(archive, at, offset);
    archive[at + 5] = uint8_t(size >> 16);
    archive[at + 6] = uint8_t(size >> 8);
    archive[at + 7] = uint8_t(size);
}

}  // namespace

outcome run_archive(const uint8_t* data, size_t size, const std::string& scratch) {
    std::string path = scratch + "/CG.KWZ";
    if (!write_bytes(path, std::vector<uint8_t>(data, data + size))) std::abort();
    return with_state(path, scratch, [] { return extract_all("CGKWZ"); });
}

outcome run_record(int n, const uint8_t* record, size_t record_size, const uint8_t* overlay,
                   size_t overlay_size, const std::string& scratch) {
    // An archive holding the record as entry n and the overlay as every overlay entry.
    std::vector<uint8_t> archive(ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE, 0);
    std::copy_n("SIFF", 4, archive.begin());
    uint32_t record_offset = uint32_t(archive.size());
    uint32_t overlay_offset = record_offset + uint32_t(record_size);
    for (int16_t m : OVERLAY_TABLE) put_index_entry(archive, m, overlay_offset, uint32_t(overlay_size));
    put_index_entry(archive, n, record_offset, uint32_t(record_size));
    archive.insert(archive.end(), record, record + record_size);
    archive.insert(archive.end(), overlay, overlay + overlay_size);

    std::string path = scratch + "/CG.KWZ";
    if (!write_bytes(path, archive)) std::abort();
    return with_state(path, scratch, [n] {
        if (!load_index()) std::abort();
        extract_entry("CGKWZ", n);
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
