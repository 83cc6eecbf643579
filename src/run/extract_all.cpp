#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "bitmap/bitmap.h"
#include "decoder_result.h"
#include "extraction_state.h"
#include "run/run.h"

bool load_index() {
    // Short reads are not errors: whatever they do not fill keeps its earlier bytes.
    std::fread(extraction.record, 1, ARCHIVE_HEADER_LENGTH, extraction.archive);
    if (std::memcmp(extraction.record, "SIFF", 4) != 0) return false;
    std::fread(extraction.index, 1, INDEX_TABLE_SIZE, extraction.archive);
    return true;
}

void extract_entry(const char* prefix, int n) {
    read_entry(n, 0);
    int result = decode_standard_record();
    if (result == DIRECT_COLOUR)
        write_direct_bitmap(prefix, n);
    else if (result >= 0)
        write_indexed_bitmap(prefix, n, result);
    else if (result == NOT_STANDARD_RECORD)
        dispatch_special_entry(prefix, n);
    else
        report_skipped(prefix, n, result);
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
