// Entries whose record the standard decoder rejected are known by their number alone.
// The ranges are inclusive and tested in this order; any other number gives no file.
#include "archive/archive.h"
#include "bitmap/bitmap.h"
#include "decoder_result.h"
#include "entry_kind.h"
#include "extraction_state.h"

namespace {

// True when the picture was decoded and written.
bool write_or_report(const char* prefix, int n, int kind, int result, int palette_size) {
    extraction.entry.kind = kind;
    if (result != DECODED) {
        report_not_written(prefix, n, result);
        return false;
    }
    write_indexed_bitmap(prefix, n, palette_size);
    return true;
}

void write_sheet(const char* prefix, int n, uint32_t rows, uint32_t frames) {
    if (write_or_report(prefix, n, KIND_SHEET, compose_sheet(rows, frames), 256))
        write_sheet_frames(prefix, n, rows, frames);
}

int compose_portrait(const char* prefix, int n) {
    int result = load_portrait_base();
    if (result != DECODED) return result;
    keep_portrait_base();
    // The overlay record goes behind the portrait's 16-byte header.
    result = read_entry(OVERLAY_TABLE[n - FIRST_PORTRAIT], 16);
    if (result == SKIP_RECORD_UNREAD) return result;
    if (result == RECORD_CUT) report_problem(prefix, n, extraction.read_problem);
    return overlay_portrait_parts();
}

}  // namespace

void report_not_written(const char* prefix, int n, int result) {
    extraction.entry.kind = KIND_SKIPPED;
    if (result != SKIP_RECORD_UNREAD) return report_skipped(prefix, n, skip_reason(result));
    extraction.entry_failed = true;
    report_skipped(prefix, n, extraction.read_problem);
}

void dispatch_special_entry(const char* prefix, int n) {
    if (n >= 4 && n <= 11) return;
    if (n >= 12 && n <= 47) return;
    if (n >= 152 && n <= 155) {
        write_or_report(prefix, n, KIND_SCREEN, decode_screen(), 16);
        return;
    }
    if (n >= 184 && n <= 427) return;
    if (n >= 692 && n <= 700) return write_sheet(prefix, n, 144, 4);
    if (n >= 919 && n <= 926) return write_sheet(prefix, n, 512, 3);
    if (n >= 927 && n <= 933) return write_sheet(prefix, n, 144, 3);
    if (n >= 934 && n <= 1182) return;  // overlay records, reached through the overlay table
    if (n >= FIRST_PORTRAIT && n <= LAST_PORTRAIT &&
        write_or_report(prefix, n, KIND_PORTRAIT, compose_portrait(prefix, n), 256))
        write_portrait_frames(prefix, n);
}
