#include "pack/edits.h"

#include <cstring>

#include "archive/container.h"
#include "archive/standard_record.h"
#include "archive/walk.h"
#include "big_endian.h"
#include "platform/report.h"
#include "cli/messages.h"
#include "pack/composite.h"
#include "pack/text.h"

namespace {

// Why tivoka writes no file for an entry, or empty when it writes one.
std::string kind_refusal(const decoded_entry& entry) {
    if (entry.status == entry_status::picture) return "";
    const std::string refusal = "tivoka writes no picture for its entry";
    return entry.status == entry_status::no_picture ? refusal : refusal + ": " + note_text(entry.why);
}

// What is said of a picture whatever becomes of it: its pixels not wholly opaque.
void say_of_picture(const user_picture& picture, std::vector<std::string>& said) {
    if (!picture.translucent) return;
    const uint64_t first = picture.first_translucent;
    said.push_back(plural(picture.translucent, "pixel is", "pixels are") +
                   " not wholly opaque: their colours are taken as the file stores them, as if opaque (the first at " +
                   at_text(first, picture.width) + ", " + colour_text(&picture.rgb[3 * first]) + ")");
}

bool is_composite(entry_kind kind) { return kind == entry_kind::sheet || kind == entry_kind::portrait; }

// The edit of an entry of one picture, the entry's own.
bool edit_of_one(const decoded_entry& entry, const archive_buffers& buffers, const given_picture& given, bool nearest,
                 std::vector<entry_edit>& edits, refused_pictures& refused) {
    original_entry shown;
    shown.kind = entry.kind;
    show_picture(entry.image, shown.shown);
    std::memcpy(shown.palette_table, buffers.palette, sizeof shown.palette_table);
    if (entry.kind == entry_kind::eight_bit || entry.kind == entry_kind::four_bit)
        shown.record_palette_count = read_u16be(buffers.record.data() + STANDARD_PALETTE_COUNT_AT);
    user_picture picture;
    std::string why;
    entry_edit edit;
    edit.entry = entry.n;
    edit.file = given.path;
    if (!read_picture_file(given.path, picture, why) || !make_edit(picture, shown, nearest, edit, why)) {
        refuse_picture(refused, given.path, why);
        return false;
    }
    say_of_picture(picture, edit.said);
    // A picture left as it was needs nothing more than its count.
    if (!edit.changed) edit.expected = shown_picture();
    edits.push_back(std::move(edit));
    return true;
}

// One picture of a composite: read, held against the original's frame, and taken by its
// colours.
bool composite_picture_of(archive_walk& walk, const given_picture& given, bool nearest, zeroed_buffer& canvas,
                          composite_job& job, refused_pictures& refused) {
    const decoded_entry& entry = walk.entry();
    shown_picture frame = job.shown;
    if (given.frame > 0) {
        if (!walk.draw_frame(uint32_t(given.frame), canvas.data())) {
            refuse_picture(refused, given.path, "its entry has no frame " + std::to_string(given.frame));
            return false;
        }
        frame.pixels.assign(canvas.data(), canvas.data() + size_t(frame.area()));
    }
    user_picture picture;
    std::string why;
    composite_picture taken;
    taken.frame = given.frame;
    taken.path = given.path;
    taken.original = frame.pixels;
    uint64_t mapped = 0;
    if (!read_picture_file(given.path, picture, why)) {
        refuse_picture(refused, given.path, why);
        return false;
    }
    if (picture.width != frame.width || picture.height != frame.height) {
        refuse_picture(refused, given.path, size_text(picture.width, picture.height) + ", where its entry's pictures are " +
                                                size_text(frame.width, frame.height));
        return false;
    }
    if (!indices_by_colour(picture, frame, palette_size_of(entry.image.form), nearest, taken.indices, mapped, why)) {
        refuse_picture(refused, given.path, why);
        return false;
    }
    job.mapped += mapped;
    say_of_picture(picture, taken.said);
    job.pictures.push_back(std::move(taken));
    return true;
}

}  // namespace

bool make_edits(byte_source& source, const std::vector<given_picture>& given,
                bool nearest, std::vector<entry_edit>& edits, refused_pictures& refused) {
    archive_buffers buffers;
    zeroed_buffer canvas;
    if (!allocate_buffers(buffers, true) || !canvas.allocate(PIXEL_BUFFER_SIZE)) {
        report("there is not enough memory to read the original\n");
        return false;
    }
    archive_walk walk(buffers, source);
    switch (walk.begin()) {
    case index_load::loaded: break;
    case index_load::read_error: return false;  // the source's failure says why
    case index_load::not_an_archive:
        report("%s is not an archive (it does not begin with SIFF)\n", source.name());
        return false;
    }
    if (buffers.index_entries < ENTRY_COUNT) {
        report("%s ends inside its index, so no new archive can be made from it\n", source.name());
        return false;
    }
    bool good = true;
    std::vector<composite_job> jobs;
    std::vector<portrait_state> portraits(PORTRAITS);
    // Past the last picture given the walk goes on only for the portraits that a
    // composite's overlay record may change.
    for (size_t next = 0; (next < given.size() || !jobs.empty()) && walk.next();) {
        const decoded_entry& entry = walk.entry();
        if (entry.n >= FIRST_PORTRAIT && entry.n <= LAST_PORTRAIT) {
            portrait_state& state = portraits[size_t(entry.n - FIRST_PORTRAIT)];
            state.picture = entry.status == entry_status::picture;
            std::memcpy(state.palette_table, buffers.palette, sizeof state.palette_table);
        }
        if (next == given.size() || given[next].entry != entry.n) continue;
        const size_t first = next;
        while (next < given.size() && given[next].entry == entry.n) ++next;
        if (const std::string refusal = kind_refusal(entry); !refusal.empty()) {
            for (size_t i = first; i < next; ++i) refuse_picture(refused, given[i].path, refusal);
            good = false;
            continue;
        }
        if (!is_composite(entry.kind)) {
            for (size_t i = first; i < next; ++i) {
                if (given[i].frame == 0) {
                    good = edit_of_one(entry, buffers, given[i], nearest, edits, refused) && good;
                } else {
                    refuse_picture(refused, given[i].path, "its entry has no frames: only a sheet's and a portrait's have");
                    good = false;
                }
            }
            continue;
        }
        composite_job job;
        job.n = entry.n;
        job.kind = entry.kind;
        show_picture(entry.image, job.shown);
        std::memcpy(job.palette_table, buffers.palette, sizeof job.palette_table);
        bool taken = true;
        for (size_t i = first; i < next; ++i)
            taken = composite_picture_of(walk, given[i], nearest, canvas, job, refused) && taken;
        if (taken)
            jobs.push_back(std::move(job));
        else
            good = false;
    }
    if (!good) return false;
    if (!jobs.empty() && !make_composite_edits(jobs, source, buffers.index.data(), portraits, edits, refused)) return false;
    for (size_t i = 1; i < edits.size(); ++i)
        if (edits[i].entry == edits[i - 1].entry) {
            refuse_picture(refused, edits[i].file, "its record is the overlay record of portraits whose parts change, "
                                                   "and a picture of its own is given too");
            return false;
        }
    return true;
}
