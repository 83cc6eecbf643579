#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "bitmap/bitmap.h"
#include "decoder_result.h"
#include "end_process.h"
#include "extraction_state.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

// Short reads are not errors: whatever they do not fill keeps its earlier bytes. A read
// error of the header or the index leaves nothing to go on.
void read_or_end(uint64_t offset, uint8_t* destination, uint32_t length) {
    if (read_archive(extraction.archive, offset, destination, length) >= 0) return;
    std::printf("file read error![%s]\n", extraction.archive_path.c_str());
    end_process(1);
}

}  // namespace

bool load_index() {
    read_or_end(0, extraction.record, ARCHIVE_HEADER_LENGTH);
    if (std::memcmp(extraction.record, "SIFF", 4) != 0) return false;
    read_or_end(ARCHIVE_HEADER_LENGTH, extraction.index, INDEX_TABLE_SIZE);
    return true;
}

void extract_entry(const char* prefix, int n) {
    if (!read_entry(n, 0)) return report_not_written(prefix, n, SKIP_READ_ERROR);
    int result = decode_standard_record();
    if (result == DIRECT_COLOUR)
        write_direct_bitmap(prefix, n);
    else if (result >= 0)
        write_indexed_bitmap(prefix, n, result);
    else if (result == NOT_STANDARD_RECORD)
        dispatch_special_entry(prefix, n);
    else
        report_not_written(prefix, n, result);
}

int extract_all(const char* prefix) {
    if (!load_index()) return -1;
    for (int n = 0; n < ENTRY_COUNT; ++n) {
        std::printf("%4d\r", ENTRY_COUNT - 1 - n);
        std::fflush(stdout);
        extract_entry(prefix, n);
    }
    return 0;
}
