#include "run/pass.h"

#include <cstdio>
#include <new>

#include "archive/container.h"
#include "bitmap/bmp_file.h"
#include "run/entry_output.h"
#include "run/listing.h"

bool begin_pass(pass_state& state, const pass_settings& settings) {
    state.settings = settings;
    output_state& out = state.output;
    const size_t longest_name = settings.naming.directory.size() + LONGEST_FILE_NAME;
    out.name.reserve(longest_name);
    out.bare_name.reserve(LONGEST_FILE_NAME);
    reserve_output_names(out.publishing, longest_name);
    const bool png = (settings.naming.png || settings.animate) && !settings.listing;
    const bool frames = settings.frames || settings.animate;
    if (png && !prepare_png_encoder(out.png, PIXEL_BUFFER_SIZE)) return false;
    if (settings.gallery) out.shown.reserve();
    if (!allocate_buffers(state.buffers, frames)) return false;
    if (!settings.listing && !out.file.allocate(size_t(bitmap_file_capacity(PIXEL_BUFFER_SIZE)))) return false;
    if (settings.animate && !out.previous_frame.allocate(PIXEL_BUFFER_SIZE)) return false;
    return !frames || out.frame_canvas.allocate(PIXEL_BUFFER_SIZE);
}

pass_result load_index(pass_state& state) {
    switch (load_index(state.buffers, *state.archive)) {
    case index_load::loaded: return pass_result::completed;
    case index_load::not_an_archive: return pass_result::not_an_archive;
    default: break;
    }
    // A read error of the header or the index leaves nothing to go on.
    std::printf("file read error![%s]\n", state.archive_path.c_str());
    std::fflush(stdout);
    state.tally.had_problem = true;
    state.tally.entries_not_written = ENTRY_COUNT;
    std::fprintf(stderr, "tivoka: %s: read error (%s)\n", state.archive->name(), state.archive->reason());
    return pass_result::failed;
}

bool extract_entry(pass_state& state, int n) {
    decoded_entry& entry = state.entry;
    decode_entry(state.buffers, *state.archive, n, entry);
    state.report = entry_report();
    state.report.kind = entry.kind;
    for (int i = 0; i < entry.said_count; ++i) report_problem(state, n, entry.said[i].text);
    const int pictures_before = state.tally.pictures_written;
    bool carried_on = true;
    switch (entry.status) {
    case entry_status::picture: carried_on = write_entry(state, n); break;
    case entry_status::refused: report_skipped(state, n, refusal_text(entry.refusal)); break;
    case entry_status::unread:
        state.entry_failed = true;
        report_skipped(state, n, entry.unread_reason.text, entry.unread_reason.together);
        break;
    case entry_status::no_picture: break;
    }
    const bool picture_written = state.tally.pictures_written > pictures_before;
    if (entry.status != entry_status::no_picture && !picture_written && !state.settings.listing)
        ++state.tally.entries_not_written;
    if (!carried_on) {
        // The entries after a failure are not reached.
        state.tally.entries_not_written += ENTRY_COUNT - 1 - n;
        return false;
    }
    if (state.settings.listing) print_listing_line(state, n);
    return true;
}

namespace {

// PNG files encoded on the other cores while the pass goes on, when asked for and to be
// had; without them the pass encodes each file itself.
void start_pipeline(pass_state& state) {
    const pass_settings& settings = state.settings;
    if (settings.jobs < 2 || !settings.naming.png || settings.listing) return;
    state.pipeline.reset(new (std::nothrow) png_pipeline);
    if (!state.pipeline || !state.pipeline->start(settings, *state.archive, settings.jobs)) {
        state.pipeline.reset();
        return;
    }
    state.archive = &state.pipeline->source_for_the_pass();
}

pass_result visit_entries(pass_state& state) {
    for (int n = 0; n < ENTRY_COUNT; ++n) {
        if (!state.settings.listing && !state.settings.quiet) {
            std::printf("%4d\r", ENTRY_COUNT - 1 - n);
            std::fflush(stdout);
        }
        if (!extract_entry(state, n)) return pass_result::failed;
    }
    return pass_result::completed;
}

}  // namespace

pass_result extract_all(pass_state& state) {
    if (state.settings.listing) print_listing_header();
    if (const pass_result loaded = load_index(state); loaded != pass_result::completed) return loaded;
    byte_source* const archive = state.archive;
    start_pipeline(state);
    const pass_result result = visit_entries(state);
    if (state.pipeline) state.pipeline->stop();
    state.archive = archive;
    return result;
}

int end_pass(pass_state& state, pass_result result) {
    int status = 0;
    switch (result) {
    case pass_result::completed:
        if (state.settings.gallery && !write_gallery(state)) {
            status = 1;
        } else if (!state.settings.listing && !state.settings.quiet) {
            std::fputs("\ncompleted!\n", stdout);
        }
        if (state.entry_failed) status = 1;
        say_summary(state);
        break;
    case pass_result::not_an_archive:
        // A file that is no archive is a failure, not an empty success.
        std::fprintf(stderr, "tivoka: %s is not an archive (it does not begin with SIFF)\n", state.archive->name());
        status = 1;
        break;
    case pass_result::failed:
        status = 1;
        say_summary(state);
        break;
    }
    // Lines that never reached standard output make the run a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
    return status;
}
