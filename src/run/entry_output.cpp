#include "run/entry_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/frames.h"
#include "bitmap/bmp_file.h"
#include "bitmap/png_file.h"

namespace {

// The messages of a file that cannot be created: the system's own, each form with its
// own ("errror" with three r's is how the tool has always said it for palette pictures).
const char* const PALETTE_CREATE_ERROR = "file create errror.[%s]\n";
const char* const DIRECT_CREATE_ERROR = "file create error![%s]\n";

// The bare file name of entry n: the files' directory is the same for every entry.
const char* bare_name(pass_state& state, int n) {
    build_file_name(state.output.bare_name, state.settings.naming, n);
    return state.output.bare_name.c_str();
}

// When listing, what is said of an entry goes to its note, after what was said before.
void add_note(entry_report& report, const char* text) {
    const size_t used = std::strlen(report.note);
    std::snprintf(report.note + used, sizeof report.note - used, "%s%s", used ? "; " : "", text);
}

// Publishes the first `length` bytes of the file buffer under the output name. A file
// that cannot be created prints `create_error_format` with the name, one that cannot be
// written completely "file write error![NAME]", with the system's reason on standard
// error; false then.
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
    std::fprintf(stderr, "tivoka: cannot %s %s: %s\n", create ? "create" : "write", name.c_str(),
                 publish_failure_reason(out.publishing));
    return false;
}

bool write_picture(pass_state& state, int n, int frame, const picture& p, const char* create_error_format) {
    const pass_settings& settings = state.settings;
    // A PNG file cannot hold a picture without pixels.
    const bool empty = p.width == 0 || p.height == 0, png = settings.naming.png;
    if (settings.gallery)
        state.output.shown.record({uint16_t(n), uint8_t(frame), state.report.kind, p.width, p.height, !(empty && png), 0});
    if (png && empty) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "empty picture (%u x %u)", p.width, p.height);
        report_skipped(state, n, reason);
        return true;
    }
    if (frame == 0) state.report.written = true;
    if (settings.listing) return true;
    output_state& out = state.output;
    // A PNG file may be encoded already, on another core.
    const uint8_t* file = out.file.data();
    uint64_t length = 0;
    png_pipeline* ahead = png ? state.pipeline.get() : nullptr;
    const bool taken = ahead && ahead->take(n, frame, p, file, length);
    if (!taken) {
        length = png ? encode_png(out.png, p, out.file.data(), out.file.size())
                     : encode_bmp(p, out.file.data(), out.file.size());
    }
    if (length == 0) {
        if (taken) ahead->release();
        state.report.written = false;
        report_skipped(state, n, "image does not fit the pixel buffer");
        return true;
    }
    build_output_name(out.name, settings.naming, n, frame);
    const bool published = publish(state, out.name, file, length, create_error_format);
    if (taken) ahead->release();
    if (!published) return false;
    ++(frame == 0 ? state.tally.pictures_written : state.tally.frames_written);
    return true;
}

// Each frame is drawn on a canvas of its own, so the buffers after the entry are what
// they are without --frames. Those that differ from every picture before them are
// written (--frames), and follow the picture in its animation (--animate).
bool write_frames(pass_state& state, int n, const picture& image) {
    output_state& out = state.output;
    const pass_settings& settings = state.settings;
    const uint64_t visible = uint64_t(image.width) * image.height;
    out.seen.start(image);
    picture frame = image;
    frame.pixels = out.frame_canvas.data();
    bool animating = settings.animate && out.animation.begin(out.png, image, settings.delay_ms);
    if (animating) std::memcpy(out.previous_frame.data(), image.pixels, size_t(visible));
    for (uint32_t f = 1; draw_frame(state.buffers, state.entry.frames, f, out.frame_canvas.data()); ++f) {
        if (!out.seen.is_new(frame)) continue;
        if (settings.frames && !write_picture(state, n, int(f), frame, PALETTE_CREATE_ERROR)) return false;
        if (animating) {
            animating = out.animation.add(out.png, frame, out.previous_frame.data());
            std::memcpy(out.previous_frame.data(), frame.pixels, size_t(visible));
        }
    }
    if (!animating || out.animation.frames() < 2) return true;
    const std::vector<uint8_t>& file = out.animation.finish();
    if (settings.gallery)
        out.shown.record({uint16_t(n), 0, state.report.kind, image.width, image.height, true, out.animation.frames()});
    build_animation_name(out.name, settings.naming, n);
    if (!publish(state, out.name, file.data(), file.size(), DIRECT_CREATE_ERROR)) return false;
    ++state.tally.animations_written;
    return true;
}

}  // namespace

bool write_entry(pass_state& state, int n) {
    const picture& image = state.entry.image;
    const char* create_error = image.form == picture_form::direct ? DIRECT_CREATE_ERROR : PALETTE_CREATE_ERROR;
    if (!write_picture(state, n, 0, image, create_error)) return false;
    if ((!state.settings.frames && !state.settings.animate) || !state.entry.frames.any()) return true;
    return write_frames(state, n, image);
}

void say_pending(pass_state& state) {
    pass_tally& tally = state.tally;
    if (tally.pending_first < 0) return;
    if (tally.pending_first == tally.pending_last) {
        std::fprintf(stderr, "tivoka: %s not written: %s\n", bare_name(state, tally.pending_first), tally.pending_text);
    } else {
        std::fprintf(stderr, "tivoka: %s to ", bare_name(state, tally.pending_first));
        std::fprintf(stderr, "%s not written: %s\n", bare_name(state, tally.pending_last), tally.pending_together);
    }
    tally.pending_first = tally.pending_last = -1;
}

void report_skipped(pass_state& state, int n, const char* reason, const char* together) {
    if (state.settings.listing) return add_note(state.report, reason);
    if (state.settings.gallery) state.output.shown.not_written(n, reason);
    pass_tally& tally = state.tally;
    tally.had_problem = true;
    if (tally.pending_first >= 0 && n == tally.pending_last + 1 && std::strcmp(together, tally.pending_together) == 0) {
        tally.pending_last = n;
        return;
    }
    say_pending(state);
    tally.pending_first = tally.pending_last = n;
    std::snprintf(tally.pending_text, sizeof tally.pending_text, "%s", reason);
    std::snprintf(tally.pending_together, sizeof tally.pending_together, "%s", together);
}

void report_skipped(pass_state& state, int n, const char* reason) { report_skipped(state, n, reason, reason); }

void report_problem(pass_state& state, int n, const char* problem) {
    if (state.settings.listing) return add_note(state.report, problem);
    say_pending(state);
    state.tally.had_problem = true;
    std::fprintf(stderr, "tivoka: %s: %s\n", bare_name(state, n), problem);
}

void say_summary(pass_state& state) {
    say_pending(state);
    const pass_tally& tally = state.tally;
    if (!tally.had_problem || state.settings.listing) return;
    std::fprintf(stderr, "tivoka: %d pictures written, %d entries not written", tally.pictures_written,
                 tally.entries_not_written);
    if (state.settings.frames) std::fprintf(stderr, ", %d frames written", tally.frames_written);
    if (state.settings.animate) std::fprintf(stderr, ", %d animations written", tally.animations_written);
    std::fputs("\n", stderr);
}

bool write_gallery(pass_state& state) {
    const std::string page = state.output.shown.page(state.settings.naming);
    const std::string name = state.settings.naming.directory + "index.html";
    return publish(state, name, reinterpret_cast<const uint8_t*>(page.data()), page.size(), DIRECT_CREATE_ERROR);
}
