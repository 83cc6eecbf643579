// The listing (--list): a header line, then one line per entry, fields separated by
// tabs: the entry number, the file its picture gets (or "-"), the kind, width and
// height ("-" for none and skipped), the offset and size from the index ("-" past the
// end of an index cut short), and a note (why it was skipped, or what was said of it).
#include <cstdio>

#include "big_endian.h"
#include "bitmap/bitmap_file.h"
#include "entry_kind.h"
#include "extraction_state.h"
#include "run/run.h"

void print_listing_header() { std::fputs("entry\tfile\tkind\twidth\theight\toffset\tsize\tnote\n", stdout); }

void print_listing_line(const char* prefix, int n) {
    const entry_outcome& entry = extraction.entry;
    const char* file = "-";
    if (entry.written) {
        build_output_name(prefix, n);
        file = extraction.output_name.c_str() + extraction.output_directory.size();
    }
    std::printf("%d\t%s\t%s\t", n, file, kind_name(entry.kind));
    if (entry.kind == KIND_NONE || entry.kind == KIND_SKIPPED)
        std::fputs("-\t-\t", stdout);
    else
        std::printf("%ld\t%ld\t", long(extraction.width), long(extraction.height));
    if (uint32_t(n) < extraction.index_entries) {
        const uint8_t* index_entry = extraction.index + uint32_t(n) * INDEX_ENTRY_SIZE;
        std::printf("%lu\t%lu\t", static_cast<unsigned long>(read_u32be(index_entry)),
                    static_cast<unsigned long>(read_u24be(index_entry + 5)));
    } else {
        std::fputs("-\t-\t", stdout);
    }
    std::printf("%s\n", entry.note);
}
