#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "bitmap/bitmap.h"
#include "decoder_result.h"
#include "entry_kind.h"
#include "end_process.h"
#include "extraction_state.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

// The bytes read. Short reads are not errors: an archive cut short holds fewer entries
// or none. A read error of the header or the index leaves nothing to go on.
int64_t read_or_end(uint64_t offset, uint8_t* destination, uint32_t length) {
    const int64_t got = read_archive(extraction.archive, offset, destination, length);
    if (got >= 0) return got;
    std::printf("file read error![%s]\n", extraction.archive_path.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "tivoka: %s: read error (%s)\n", archive_name(extraction.archive),
                 archive_error_reason(extraction.archive));
    end_process(1);
}

}  // namespace

bool load_index() {
    const int64_t header = read_or_end(0, extraction.record, ARCHIVE_HEADER_LENGTH);
    if (header < 4 || std::memcmp(extraction.record, "SIFF", 4) != 0) return false;
    const int64_t index = read_or_end(ARCHIVE_HEADER_LENGTH, extraction.index, INDEX_TABLE_SIZE);
    extraction.index_entries = uint32_t(index / INDEX_ENTRY_SIZE);
    extraction.record_unread = false;
    return true;
}

void extract_entry(const char* prefix, int n) {
    const int read = read_entry(n, 0);
    if (read == SKIP_RECORD_UNREAD) return report_not_written(prefix, n, read);
    if (read == RECORD_CUT) report_problem(prefix, n, extraction.read_problem);
    int result = decode_standard_record();
    if (result == DIRECT_COLOUR) {
        extraction.entry.kind = KIND_DIRECT;
        write_direct_bitmap(prefix, n);
    } else if (result >= 0) {
        extraction.entry.kind = result == 256 ? KIND_8BIT : KIND_4BIT;
        write_indexed_bitmap(prefix, n, result);
    }
    else if (result == NOT_STANDARD_RECORD)
        dispatch_special_entry(prefix, n);
    else
        report_not_written(prefix, n, result);
}

int extract_all(const char* prefix) {
    if (extraction.listing) print_listing_header();
    if (!load_index()) return -1;
    for (int n = 0; n < ENTRY_COUNT; ++n) {
        if (!extraction.listing) {
            std::printf("%4d\r", ENTRY_COUNT - 1 - n);
            std::fflush(stdout);
        }
        extraction.entry = entry_outcome();
        extract_entry(prefix, n);
        if (extraction.listing) print_listing_line(prefix, n);
    }
    return 0;
}
