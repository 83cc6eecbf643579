#include "pack/edits.h"

#include <algorithm>
#include <cstring>

#include "archive/container.h"
#include "archive/portrait.h"
#include "archive/standard_record.h"
#include "archive/walk.h"
#include "big_endian.h"
#include "bitmap/bmp_file.h"
#include "bitmap/picture_reader.h"
#include "cli/messages.h"
#include "pack/composite.h"
#include "pack/shown_hash.h"
#include "pack/text.h"
#include "disc/read/medium.h"
#include "platform/report.h"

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
bool is_portrait(int n) { return n >= FIRST_PORTRAIT && n <= LAST_PORTRAIT; }
int overlay_of(int n) { return OVERLAY_TABLE[n - FIRST_PORTRAIT]; }

// The last portrait whose overlay record is `m`: once the walk has passed it, every
// picture that may change that record has been seen.
int last_portrait_of(int m) {
    int last = -1;
    for (int k = 0; k < PORTRAITS; ++k)
        if (OVERLAY_TABLE[k] == m) last = FIRST_PORTRAIT + k;
    return last;
}

// The picture given for an entry, as its file was read ahead: false, with `why`, when it
// cannot be read or decoded. A BMP file that is byte for byte tivoka's own of the picture
// `shown` is not decoded at all (`same`).
struct given_file {
    picture_prefetch& prefetch;
    zeroed_buffer& bmp;  // room for the head and a row of tivoka's own BMP file of a picture
};
bool take_picture(given_file& files, size_t i, const picture& shown, user_picture& out, bool& same, std::string& why) {
    fetched_picture& f = files.prefetch.take(i);
    same = false;
    if (!f.read || f.decode_failed) {
        why = f.why;
        return false;
    }
    if (f.decoded) {
        out = std::move(f.picture);
        return true;
    }
    if (is_bmp_file_of(shown, f.bytes.data(), f.length, files.bmp.data())) {
        same = true;
        return true;
    }
    return read_user_picture(f.bytes.data(), f.length, LARGEST_PICTURE_AREA, out, why);
}

// Whether a picture shows exactly what the decoded picture `p` does, pixel for pixel, in
// its indices and the same palette, or in its colours, and wholly opaque: then it changes
// nothing. Compared with the buffers' own form, so that nothing is made of it first.
bool shows_the_same(const user_picture& given, const picture& p) {
    if (given.width != p.width || given.height != p.height || given.translucent) return false;
    const uint64_t area = uint64_t(p.width) * p.height;
    if (p.form == picture_form::direct) {
        const uint8_t* rgb = given.rgb.data();
        for (uint64_t i = 0; i < area; ++i, rgb += 3)
            if (rgb[0] != p.pixels[3 * i + 2] || rgb[1] != p.pixels[3 * i + 1] || rgb[2] != p.pixels[3 * i]) return false;
        return true;
    }
    if (!given.indexed || given.palette_entries() < p.palette_size) return false;
    for (uint32_t i = 0; i < p.palette_size; ++i) {
        uint8_t shown[3];
        show_colour(uint32_t(p.palette[2 * i]) << 8 | p.palette[2 * i + 1], shown);
        if (std::memcmp(shown, &given.palette[3 * i], 3) != 0) return false;
    }
    if (p.form == picture_form::palette_8) return std::memcmp(given.indices.data(), p.pixels, size_t(area)) == 0;
    for (uint64_t i = 0; i < area; ++i)
        if (given.indices[size_t(i)] != nibble_at(p.pixels, i)) return false;
    return true;
}

// The edit of an entry of one picture, the entry's own.
bool edit_of_one(const decoded_entry& entry, const archive_buffers& buffers, const given_picture& given, size_t i,
                 given_file& files, bool nearest, entry_edit& edit, refused_pictures& refused) {
    edit.entry = entry.n;
    edit.file = given.path;
    user_picture picture;
    std::string why;
    bool same = false;
    if (!take_picture(files, i, entry.image, picture, same, why)) {
        refuse_picture(refused, given.path, why);
        return false;
    }
    if (same || shows_the_same(picture, entry.image)) return true;
    original_entry shown;
    shown.kind = entry.kind;
    show_picture(entry.image, shown.shown);
    std::memcpy(shown.palette_table, buffers.palette, sizeof shown.palette_table);
    if (entry.kind == entry_kind::eight_bit || entry.kind == entry_kind::four_bit)
        shown.record_palette_count = read_u16be(buffers.record.data() + STANDARD_PALETTE_COUNT_AT);
    if (!make_edit(picture, shown, nearest, edit, why)) {
        refuse_picture(refused, given.path, why);
        return false;
    }
    say_of_picture(picture, edit.said);
    return true;
}

// One picture of a composite: read, held against the original's frame, and taken by its
// colours.
bool composite_picture_of(archive_walk& walk, const given_picture& given, size_t i, given_file& files, bool nearest,
                          zeroed_buffer& canvas, composite_job& job, refused_pictures& refused) {
    const decoded_entry& entry = walk.entry();
    shown_picture frame = job.shown;
    picture drawn = entry.image;
    if (given.frame > 0) {
        if (!walk.draw_frame(uint32_t(given.frame), canvas.data())) {
            refuse_picture(refused, given.path, "its entry has no frame " + std::to_string(given.frame));
            return false;
        }
        frame.pixels.assign(canvas.data(), canvas.data() + size_t(frame.area()));
        drawn.pixels = canvas.data();
    }
    user_picture picture;
    std::string why;
    composite_picture taken;
    taken.frame = given.frame;
    taken.path = given.path;
    taken.original = frame.pixels;
    uint64_t mapped = 0;
    bool same = false;
    if (!take_picture(files, i, drawn, picture, same, why)) {
        refuse_picture(refused, given.path, why);
        return false;
    }
    if (same || shows_the_same(picture, drawn)) {
        taken.indices = frame.pixels;
        job.pictures.push_back(std::move(taken));
        return true;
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

// The walk and what it has made so far.
struct edit_walk {
    byte_source& source;
    record_spill& spill;
    edit_results& out;
    refused_pictures& refused;
    bool good = true;

    // Keeps a made edit: its record in the spill, what it must show as a number, and
    // no picture more.
    bool keep(entry_edit&& edit, entry_kind kind) {
        for (const entry_edit& other : out.edits)
            if (other.entry == edit.entry) {
                refuse_picture(refused, other.file, "its record is the overlay record of portraits whose parts change, "
                                                    "and a picture of its own is given too");
                good = false;
                return false;
            }
        if (!edit.record.empty()) {
            if (!spill.add(edit.record, edit.stored)) {
                out.spill_failed = true;
                return false;
            }
            edit.has_record = true;
            edit.record_size = uint32_t(edit.record.size());
            out.first_changed = std::min(out.first_changed, edit.entry);
        }
        if (edit.changed) {
            edit.expected_hash = shown_hash(kind, edit.expected, edit.expected_frames);
            out.expected[size_t(edit.entry)] = edit.expected_hash;
            out.hashed_from = std::min(out.hashed_from, edit.entry);
            out.first_changed = std::min(out.first_changed, edit.entry);
            out.changed = true;
        }
        if (edit.has_record) out.changed = true;
        edit.record = std::vector<uint8_t>();
        edit.expected = shown_picture();
        edit.expected_frames = std::vector<std::vector<uint8_t>>();
        out.edits.push_back(std::move(edit));
        return true;
    }

    // The composites waiting for the portraits that share their parts.
    bool flush(std::vector<composite_job>& jobs, const uint8_t* index, const std::vector<portrait_state>& portraits) {
        if (jobs.empty()) return true;
        // Pictures that all show what their frames show change no stored pixel, and no
        // two of them can ask different values of one.
        bool any_change = false;
        for (const composite_job& job : jobs)
            for (const composite_picture& p : job.pictures) any_change = any_change || p.indices != p.original;
        if (!any_change) {
            for (const composite_job& job : jobs) {
                entry_edit edit;
                edit.entry = job.n;
                edit.pictures = job.pictures.size();
                for (const composite_picture& p : job.pictures) {
                    edit.file += (edit.file.empty() ? "" : ", ") + p.path;
                    edit.said.insert(edit.said.end(), p.said.begin(), p.said.end());
                }
                if (!keep(std::move(edit), job.kind)) return false;
            }
            jobs.clear();
            return true;
        }
        std::vector<entry_edit> made;
        const bool taken = make_composite_edits(jobs, source, index, portraits, made, refused);
        jobs.clear();
        if (!taken) return good = false;
        for (entry_edit& edit : made) {
            const entry_kind kind = edit.entry >= FIRST_PORTRAIT && edit.entry <= LAST_PORTRAIT ? entry_kind::portrait
                                                                                                 : entry_kind::sheet;
            if (!keep(std::move(edit), kind)) return false;
        }
        return true;
    }
};

}  // namespace

namespace {

// The walk's buffers, and an original whose whole index can be read.
bool begin_edits(byte_source& source, archive_buffers& buffers, zeroed_buffer& canvas, zeroed_buffer& bmp,
                 archive_walk& walk) {
    if (!allocate_buffers(buffers, true) || !canvas.allocate(PIXEL_BUFFER_SIZE) ||
        !bmp.allocate(size_t(54 + 4 * PALETTE_WORDS + 3 * 65536 + 4))) {
        report("there is not enough memory to read the original\n");
        return false;
    }
    switch (walk.begin()) {
    case index_load::loaded: break;
    case index_load::read_error: return false;  // the source's failure says why
    case index_load::not_an_archive:
        report("%s is not %s\n", source.name(), AN_ARCHIVE);
        return false;
    }
    if (buffers.index_entries < ENTRY_COUNT) {
        report("%s ends inside its index, so no new archive can be made from it\n", source.name());
        return false;
    }
    return true;
}

// The pictures given [first, next) of an entry that is neither a sheet nor a portrait:
// false only when the run cannot go on.
bool take_standard(const decoded_entry& entry, const archive_buffers& buffers, const std::vector<given_picture>& given,
                   size_t first, size_t next, given_file& files, bool nearest, edit_walk& w) {
    for (size_t i = first; i < next; ++i) {
        if (given[i].frame != 0) {
            refuse_picture(w.refused, given[i].path, "its entry has no frames: only a sheet's and a portrait's have");
            w.good = false;
            continue;
        }
        entry_edit edit;
        if (!edit_of_one(entry, buffers, given[i], i, files, nearest, edit, w.refused)) {
            w.good = false;
            continue;
        }
        if (w.good && !w.keep(std::move(edit), entry.kind) && w.out.spill_failed) return false;
    }
    return true;
}

// The pictures given [first, next) of a sheet or a portrait, as a job that waits for the
// portraits sharing its parts.
void take_composite(archive_walk& walk, const archive_buffers& buffers, const std::vector<given_picture>& given,
                    size_t first, size_t next, given_file& files, bool nearest, zeroed_buffer& canvas, edit_walk& w,
                    std::vector<composite_job>& jobs, int& jobs_wait_for) {
    const decoded_entry& entry = walk.entry();
    composite_job job;
    job.n = entry.n;
    job.kind = entry.kind;
    show_picture(entry.image, job.shown);
    std::memcpy(job.palette_table, buffers.palette, sizeof job.palette_table);
    bool taken = true;
    for (size_t i = first; i < next; ++i)
        taken = composite_picture_of(walk, given[i], i, files, nearest, canvas, job, w.refused) && taken;
    if (!taken) {
        w.good = false;
        return;
    }
    if (is_portrait(entry.n)) jobs_wait_for = std::max(jobs_wait_for, last_portrait_of(overlay_of(entry.n)));
    jobs.push_back(std::move(job));
}

}  // namespace

bool make_edits(byte_source& source, const std::vector<given_picture>& given, picture_prefetch& prefetch, bool nearest,
                record_spill& spill, edit_results& out, refused_pictures& refused) {
    archive_buffers buffers;
    zeroed_buffer canvas, bmp;
    archive_walk walk(buffers, source);
    if (!begin_edits(source, buffers, canvas, bmp, walk)) return false;
    out = edit_results();
    out.expected.assign(ENTRY_COUNT, 0);
    // What an entry shows is needed of every entry from the first that may differ on:
    // from the first edit that changes a record, and where a portrait's parts may change
    // (its overlay record lies before it), from the first overlay record.
    bool portraits_given = false;
    for (const given_picture& g : given) portraits_given = portraits_given || is_portrait(g.entry);
    edit_walk w{source, spill, out, refused};
    given_file files{prefetch, bmp};
    std::vector<composite_job> jobs;
    int jobs_wait_for = -1;  // the last portrait the waiting jobs' parts are shared with
    std::vector<portrait_state> portraits(PORTRAITS);
    for (size_t next = 0; walk.next();) {
        const decoded_entry& entry = walk.entry();
        if (out.changed || (portraits_given && entry.n >= FIRST_OVERLAY)) {
            out.expected[size_t(entry.n)] = shown_hash(walk, canvas.data());
            out.hashed_from = std::min(out.hashed_from, entry.n);
        }
        if (is_portrait(entry.n)) {
            portrait_state& state = portraits[size_t(entry.n - FIRST_PORTRAIT)];
            state.picture = entry.status == entry_status::picture;
            std::memcpy(state.palette_table, buffers.palette, sizeof state.palette_table);
        }
        if (next < given.size() && given[next].entry == entry.n) {
            const size_t first = next;
            while (next < given.size() && given[next].entry == entry.n) ++next;
            if (const std::string refusal = kind_refusal(entry); !refusal.empty()) {
                for (size_t i = first; i < next; ++i) refuse_picture(refused, given[i].path, refusal);
                w.good = false;
            } else if (!is_composite(entry.kind)) {
                if (!take_standard(entry, buffers, given, first, next, files, nearest, w)) return false;
            } else {
                take_composite(walk, buffers, given, first, next, files, nearest, canvas, w, jobs, jobs_wait_for);
            }
        }
        if (!jobs.empty() && entry.n >= jobs_wait_for) {
            if (w.good && !w.flush(jobs, buffers.index.data(), portraits) && out.spill_failed) return false;
            jobs.clear();
            jobs_wait_for = -1;
        }
        // Past the last picture, nothing more is needed unless something changed, whose
        // residue every later entry's picture must be held to.
        if (next == given.size() && jobs.empty() && !out.changed) break;
    }
    return w.good;
}
