#include "run/listing.h"

#include <cstdio>

void print_listing_header() { std::fputs("entry\tfile\tkind\twidth\theight\toffset\tsize\tnote\n", stdout); }

void print_listing_line(pass_state& state, const pass_step& step) {
    const entry_report& report = state.report;
    const char* file = "-";
    if (report.written) {
        build_file_name(state.output.bare_name, state.settings.naming, step.n);
        file = state.output.bare_name.c_str();
    }
    const bool skipped = report.status == entry_status::refused || report.status == entry_status::unread;
    std::printf("%d\t%s\t%s\t", step.n, file, skipped ? "skipped" : kind_name(report.kind));
    if (report.kind == entry_kind::none || skipped)
        std::fputs("-\t-\t", stdout);
    else
        std::printf("%lu\t%lu\t", static_cast<unsigned long>(step.image.width),
                    static_cast<unsigned long>(step.image.height));
    if (step.indexed)
        std::printf("%lu\t%lu\t", static_cast<unsigned long>(step.location.offset),
                    static_cast<unsigned long>(step.location.size));
    else
        std::fputs("-\t-\t", stdout);
    std::printf("%s\n", report.note.c_str());
}
