#include "run/listing.h"

#include <cstdio>

#include "archive/container.h"

void print_listing_header() { std::fputs("entry\tfile\tkind\twidth\theight\toffset\tsize\tnote\n", stdout); }

void print_listing_line(pass_state& state, int n) {
    const entry_report& report = state.report;
    const char* file = "-";
    if (report.written) {
        build_file_name(state.output.bare_name, state.settings.naming, n);
        file = state.output.bare_name.c_str();
    }
    std::printf("%d\t%s\t%s\t", n, file, kind_name(report.kind));
    if (report.kind == entry_kind::none || report.kind == entry_kind::skipped)
        std::fputs("-\t-\t", stdout);
    else
        std::printf("%lu\t%lu\t", static_cast<unsigned long>(state.entry.image.width),
                    static_cast<unsigned long>(state.entry.image.height));
    if (index_holds(state.buffers, n)) {
        const index_entry entry = entry_at(state.buffers, n);
        std::printf("%lu\t%lu\t", static_cast<unsigned long>(entry.offset), static_cast<unsigned long>(entry.size));
    } else {
        std::fputs("-\t-\t", stdout);
    }
    std::printf("%s\n", report.note);
}
