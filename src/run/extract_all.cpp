#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "bitmap/bitmap.h"
#include "decoder_result.h"
#include "extraction_state.h"
#include "run/run.h"

int extract_all(const char* prefix) {
    // Short reads are not errors: whatever they do not fill keeps its earlier bytes.
    std::fread(extraction.record, 1, ARCHIVE_HEADER_LENGTH, extraction.archive);
    if (std::memcmp(extraction.record, "SIFF", 4) != 0) return -1;
    std::fread(extraction.index, 1, INDEX_TABLE_SIZE, extraction.archive);

    for (int n = 0; n < ENTRY_COUNT; ++n) {
        std::printf("%4d\r", ENTRY_COUNT - 1 - n);
        std::fflush(stdout);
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
    return 0;
}
