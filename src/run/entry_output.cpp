#include "run/entry_output.h"

#include <cstdio>

#include "bitmap/bmp_file.h"
#include "bitmap/png_file.h"
#include "disc/read/sectors.h"
#include "platform/report.h"
#include "run/listing.h"
#include "cli/messages.h"

const char* const PALETTE_CREATE_ERROR = "file create errror.[%s]\n";
const char* const DIRECT_CREATE_ERROR = "file create error![%s]\n";

namespace {

// The bare file name of entry n: the files' directory is the same for every entry.
const char* bare_name(pass_state& state, int n) {
    build_file_name(state.output.bare_name, state.settings.naming, n);
    return state.output.bare_name.c_str();
}

// When listing, what is said of an entry goes to its note, after what was said before.
void add_note(entry_report& report, const std::string& text) {
    if (!report.note.empty()) report.note += "; ";
    report.note += text;
}

// Whether the next entry's reason goes on the run of those before it, whose last said
// `last`: the same reason with the same numbers, or read errors of a disc on the sectors
// that follow (a record spans at most RECORD_SECTORS of them).
constexpr uint64_t RECORD_SECTORS = RECORD_BUFFER_SIZE / SECTOR + 1;
bool continues_run(const entry_note& last, const entry_note& next) {
    const read_failure &a = last.failure, &b = next.failure;
    if (last.code == note_code::read_error && next.code == note_code::read_error && a.sector_known && b.sector_known)
        return b.sector >= a.sector && b.sector <= a.sector + RECORD_SECTORS;
    return same_run(last, next);
}

// One line on standard error (when listing, the entry's note): entry n's file was not
// written, and why; entries in a row not written for the same reason are said in one
// line.
void report_skipped(pass_state& state, int n, const entry_note& note) {
    if (state.settings.listing) return add_note(state.report, note_text(note));
    pass_tally& tally = state.tally;
    tally.had_problem = true;
    if (tally.pending_first >= 0 && n == tally.pending_last + 1 && continues_run(tally.pending_last_note, note)) {
        tally.pending_last = n;
        tally.pending_last_note = note;
        return;
    }
    say_pending(state);
    tally.pending_first = tally.pending_last = n;
    tally.pending = tally.pending_last_note = note;
}

// Something said of entry n, written all the same.
void report_problem(pass_state& state, int n, const entry_note& note) {
    if (state.settings.listing) return add_note(state.report, note_text(note));
    say_pending(state);
    state.tally.had_problem = true;
    const std::string text = note_text(note);
    if (state.settings.gallery) state.output.shown.problem(n, text);
    report("%s: %s\n", bare_name(state, n), text.c_str());
}

entry_note note_of(note_code code, uint64_t first = 0, uint64_t second = 0) {
    entry_note note;
    note.code = code;
    note.shared[0] = first;
    note.shared[1] = second;
    return note;
}

// Publishes `length` bytes under `name`. A file that cannot be created prints
// `create_error_format` with the name, one that cannot be written completely "file
// write error![NAME]", with the system's reason on standard error; false then.
bool publish(pass_state& state, const std::string& name, const uint8_t* bytes, uint64_t length,
             const char* create_error_format) {
    output_state& out = state.output;
    const publish_result result = publish_file(out.publishing, name, bytes, size_t(length));
    if (result == publish_result::published) return true;
    const bool create = result == publish_result::create_failed;
    std::printf(create ? create_error_format : "file write error![%s]\n", name.c_str());
    std::fflush(stdout);
    say_pending(state);
    state.tally.had_problem = true;
    report("cannot %s %s: %s\n", create ? "create" : "write", name.c_str(), publish_failure_reason(out.publishing));
    return false;
}

bool write_picture(pass_state& state, const pass_step& step) {
    const pass_settings& settings = state.settings;
    const picture& p = step.image;
    const int n = step.n;
    // A PNG file cannot hold a picture without pixels.
    const bool empty = p.width == 0 || p.height == 0, png = settings.naming.png;
    if (settings.gallery)
        state.output.shown.record({uint16_t(n), uint8_t(step.frame), state.report.kind, p.width, p.height, !(empty && png), 0}, p);
    if (png && empty) {
        report_skipped(state, n, note_of(note_code::empty_picture, p.width, p.height));
        return true;
    }
    if (step.frame == 0) state.report.written = true;
    if (settings.listing) return true;
    output_state& out = state.output;
    const uint8_t* file = step.bytes;
    uint64_t length = step.length;
    if (!step.encoded) {
        file = out.file.data();
        length = png ? encode_png(out.png, p, out.file.data(), out.file.size())
                     : encode_bmp(p, out.file.data(), out.file.size());
    }
    if (length == 0) {
        state.report.written = false;
        // A file larger than the room made for the largest picture: said as a picture
        // beyond the pixel buffer is.
        report_skipped(state, n, note_of(note_code::pixels_too_large));
        return true;
    }
    build_output_name(out.name, settings.naming, n, step.frame);
    if (!publish(state, out.name, file, length, step.create_error)) return false;
    ++(step.frame == 0 ? state.tally.pictures_written : state.tally.frames_written);
    return true;
}

bool write_animation(pass_state& state, const pass_step& step) {
    output_state& out = state.output;
    if (state.settings.gallery)
        out.shown.record({uint16_t(step.n), 0, state.report.kind, step.image.width, step.image.height, true,
                          step.animation_frames}, picture());  // its palette is its frames', not the entry's alone
    build_animation_name(out.name, state.settings.naming, step.n);
    if (!publish(state, out.name, step.bytes, step.length, step.create_error)) return false;
    ++state.tally.animations_written;
    return true;
}

// What entry n counts for: not written when it should have been. After a file that could
// not be written, the entries after it are not reached either.
void end_entry(pass_state& state, const pass_step& step, bool stopped) {
    const bool picture_written = state.tally.pictures_written > state.report.pictures_before;
    if (state.report.status != entry_status::no_picture && !picture_written && !state.settings.listing)
        ++state.tally.entries_not_written;
    if (stopped) {
        state.tally.entries_not_written += ENTRY_COUNT - 1 - step.n;
        state.stopped = true;
        return;
    }
    if (state.settings.listing) print_listing_line(state, step);
}

}  // namespace

bool carry_out(pass_state& state, const pass_step& step) {
    bool carried_on = true;
    switch (step.kind) {
    case step_kind::countdown:
        if (!state.settings.listing && !state.settings.quiet) {
            std::printf("%4d\r", ENTRY_COUNT - 1 - step.n);
            std::fflush(stdout);
        }
        break;
    case step_kind::decoded:
        state.report = entry_report();
        state.report.kind = step.entry;
        state.report.status = step.status;
        state.report.pictures_before = state.tally.pictures_written;
        break;
    case step_kind::problem: report_problem(state, step.n, step.note); break;
    case step_kind::picture: carried_on = write_picture(state, step); break;
    case step_kind::animation: carried_on = write_animation(state, step); break;
    case step_kind::skipped:
        if (step.status == entry_status::unread) state.entry_failed = true;
        report_skipped(state, step.n, step.note);
        break;
    case step_kind::end_of_entry: end_entry(state, step, false); break;
    }
    if (!carried_on) end_entry(state, step, true);
    return carried_on;
}

void say_pending(pass_state& state) {
    pass_tally& tally = state.tally;
    if (tally.pending_first < 0) return;
    const bool one = tally.pending_first == tally.pending_last;
    const std::string text = one ? note_text(tally.pending) : run_text(tally.pending, tally.pending_last_note);
    if (state.settings.gallery) state.output.shown.not_written(tally.pending_first, tally.pending_last, text);
    if (one) {
        report("%s not written: %s\n", bare_name(state, tally.pending_first), text.c_str());
    } else {
        const std::string first = bare_name(state, tally.pending_first);
        report("%s to %s not written: %s\n", first.c_str(), bare_name(state, tally.pending_last), text.c_str());
    }
    tally.pending_first = tally.pending_last = -1;
}

void say_summary(pass_state& state) {
    say_pending(state);
    const pass_tally& tally = state.tally;
    if (!tally.had_problem || state.settings.listing) return;
    std::string line = std::to_string(tally.pictures_written) + " pictures written, " +
                       std::to_string(tally.entries_not_written) + " entries not written";
    if (state.settings.frames) line += ", " + std::to_string(tally.frames_written) + " frames written";
    if (state.settings.animate) line += ", " + std::to_string(tally.animations_written) + " animations written";
    report("%s\n", line.c_str());
}

bool write_gallery(pass_state& state) {
    say_pending(state);  // the last run of entries not written is on the page too
    for (const gallery_file& file : state.output.shown.files(state.settings.naming, ENTRY_COUNT)) {
        const std::string name = state.settings.naming.directory + file.name;
        if (!publish(state, name, reinterpret_cast<const uint8_t*>(file.content.data()), file.content.size(),
                     DIRECT_CREATE_ERROR))
            return false;
    }
    return true;
}
