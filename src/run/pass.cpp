#include "run/pass.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "archive/container.h"
#include "bitmap/bmp_file.h"
#include "disc/read/medium.h"
#include "platform/report.h"
#include "run/entry_output.h"
#include "run/listing.h"
#include "cli/messages.h"
#include "run/png_pipeline.h"

pass_state::pass_state() = default;
pass_state::~pass_state() = default;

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
    if (settings.gallery) out.shown.reserve(ENTRY_COUNT);
    if (!allocate_buffers(state.buffers, frames)) return false;
    if (!settings.listing && !out.file.allocate(size_t(bitmap_file_capacity(PIXEL_BUFFER_SIZE)))) return false;
    if (settings.animate && !out.previous_frame.allocate(PIXEL_BUFFER_SIZE)) return false;
    return !frames || out.frame_canvas.allocate(PIXEL_BUFFER_SIZE);
}

pass_result load_index(pass_state& state) {
    state.walk.reset(new archive_walk(state.buffers, *state.archive));
    switch (state.walk->begin()) {
    case index_load::loaded: return pass_result::completed;
    case index_load::not_an_archive: return pass_result::not_an_archive;
    default: break;
    }
    // A read error of the header or the index leaves nothing to go on.
    std::printf("file read error![%s]\n", state.archive_path.c_str());
    std::fflush(stdout);
    state.tally.had_problem = true;
    state.tally.entries_not_written = ENTRY_COUNT;
    report("%s: read error (%s)\n", state.archive->name(), read_failure_text(state.archive->failure()).c_str());
    return pass_result::failed;
}

namespace {

// Hands a step on: to the pipeline, which carries it out once its file is encoded, or
// to be carried out at once. False once the pass has stopped.
bool put(pass_state& state, const pass_step& step) {
    if (state.stopped) return false;
    if (state.pipeline) return state.pipeline->put(step);
    return carry_out(state, step);
}

pass_step step_of(step_kind kind, int n) {
    pass_step step;
    step.kind = kind;
    step.n = n;
    return step;
}

pass_step picture_step(int n, int frame, const picture& image, const char* create_error) {
    pass_step step = step_of(step_kind::picture, n);
    step.frame = frame;
    step.image = image;
    step.create_error = create_error;
    return step;
}

// The entry's picture, then with --frames each of its other frames that differs from
// every picture of it before, drawn on a canvas of its own so that the buffers after the
// entry are what they are without --frames; those frames follow the picture in its
// animation (--animate).
void put_pictures(pass_state& state, const decoded_entry& entry) {
    const picture& image = entry.image;
    const int n = entry.n;
    const char* create_error = image.form == picture_form::direct ? DIRECT_CREATE_ERROR : PALETTE_CREATE_ERROR;
    if (!put(state, picture_step(n, 0, image, create_error))) return;
    const pass_settings& settings = state.settings;
    if ((!settings.frames && !settings.animate) || !entry.frames.any()) return;
    output_state& out = state.output;
    const uint64_t visible = uint64_t(image.width) * image.height;
    out.seen.start(image);
    picture frame = image;
    frame.pixels = out.frame_canvas.data();
    bool animating = settings.animate && out.animation.begin(out.png, image, settings.delay_ms);
    if (animating) std::memcpy(out.previous_frame.data(), image.pixels, size_t(visible));
    for (uint32_t f = 1; state.walk->draw_frame(f, out.frame_canvas.data()); ++f) {
        if (!out.seen.is_new(frame)) continue;
        if (settings.frames && !put(state, picture_step(n, int(f), frame, PALETTE_CREATE_ERROR))) return;
        if (animating) {
            animating = out.animation.add(out.png, frame, out.previous_frame.data());
            std::memcpy(out.previous_frame.data(), frame.pixels, size_t(visible));
        }
    }
    if (!animating || out.animation.frames() < 2) return;
    const std::vector<uint8_t>& file = out.animation.finish();
    pass_step step = step_of(step_kind::animation, n);
    step.image = image;
    step.bytes = file.data();
    step.length = file.size();
    step.animation_frames = out.animation.frames();
    step.create_error = DIRECT_CREATE_ERROR;
    put(state, step);
}

// The steps of the entry the walk has just decoded.
void put_entry(pass_state& state, const decoded_entry& entry) {
    pass_step decoded = step_of(step_kind::decoded, entry.n);
    decoded.entry = entry.kind;
    decoded.status = entry.status;
    put(state, decoded);
    for (int i = 0; i < entry.said_count; ++i) {
        pass_step problem = step_of(step_kind::problem, entry.n);
        problem.note = entry.said[i];
        put(state, problem);
    }
    switch (entry.status) {
    case entry_status::picture: put_pictures(state, entry); break;
    case entry_status::refused:
    case entry_status::unread: {
        pass_step skipped = step_of(step_kind::skipped, entry.n);
        skipped.status = entry.status;
        skipped.note = entry.why;
        put(state, skipped);
        break;
    }
    case entry_status::no_picture: break;
    }
    pass_step end = step_of(step_kind::end_of_entry, entry.n);
    end.image = entry.image;
    end.indexed = entry.indexed;
    end.location = entry.location;
    put(state, end);
}

// PNG files encoded on the other cores while the pass goes on, when asked for and to be
// had; without them the pass encodes each file itself.
void start_pipeline(pass_state& state) {
    const pass_settings& settings = state.settings;
    if (settings.jobs < 2 || !settings.naming.png || settings.listing) return;
    state.pipeline.reset(new (std::nothrow) png_pipeline(state));
    if (!state.pipeline || !state.pipeline->start(settings.jobs)) state.pipeline.reset();
}

}  // namespace

bool extract_entry(pass_state& state, int n) {
    if (!put(state, step_of(step_kind::countdown, n))) return false;
    state.walk->decode(n);
    put_entry(state, state.walk->entry());
    return !state.stopped;
}

pass_result extract_all(pass_state& state) {
    if (state.settings.listing) print_listing_header();
    if (const pass_result loaded = load_index(state); loaded != pass_result::completed) return loaded;
    start_pipeline(state);
    for (int n = 0; n < ENTRY_COUNT && extract_entry(state, n); ++n) {
    }
    if (state.pipeline) {
        state.pipeline->finish();
        state.pipeline.reset();
    }
    return state.stopped ? pass_result::failed : pass_result::completed;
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
        report("%s is not %s\n", state.archive->name(), AN_ARCHIVE);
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
