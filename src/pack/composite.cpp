#include "pack/composite.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "archive/blit.h"
#include "archive/container.h"
#include "archive/portrait.h"
#include "archive/sheet.h"
#include "archive/walk.h"
#include "memory_source.h"
#include "platform/report.h"
#include "pack/inputs.h"
#include "pack/text.h"

namespace {

using record_map = std::map<int, std::vector<uint8_t>>;

// Entry n's record in the original, through its index entry; false, with `why`, for one
// that repeats the record before it or that the archive cuts short.
bool record_of(byte_source& archive, const uint8_t* index_table, int n, std::vector<uint8_t>& out, std::string& why) {
    const index_entry e = entry_in(index_table, n);
    if (repeats_the_record_before(e)) {
        why = "its record is the one of the entry before it again, which is not taken apart";
        return false;
    }
    if (uint64_t(e.offset) + e.size > archive.length()) {
        why = "its record runs past the end of the archive";
        return false;
    }
    out.resize(e.size);
    if (archive.read(e.offset, out.data(), e.size) != int64_t(e.size)) {
        why = "its record cannot be read";
        return false;
    }
    return true;
}

int overlay_of(int n) { return OVERLAY_TABLE[n - FIRST_PORTRAIT]; }

// Where a frame's layers lie: the background in the composite's own record, each part's
// frame in its record (a portrait's in its overlay record).
struct layer {
    int entry = 0;
    uint64_t at = 0;
};
struct frame_layers {
    uint32_t width = 0, height = 0;
    layer base;
    part_place place[2];
    layer part[2];
};

bool layers_of(const composite_job& job, const record_map& records, int f, frame_layers& out) {
    const std::vector<uint8_t>& own = records.at(job.n);
    if (job.kind == entry_kind::sheet) {
        const special_range& range = *special_range_of(job.n);
        const sheet_layout layout = read_sheet_layout(own.data(), range.rows, range.frames);
        out.width = SHEET_WIDTH;
        out.height = range.rows;
        out.base = {job.n, SHEET_BASE_OFFSET};
        for (int p = 0; p < 2; ++p) {
            out.place[p] = layout.part[p];
            out.part[p] = {job.n, layout.frame_offset(p, uint32_t(f))};
        }
    } else {
        const int m = overlay_of(job.n);
        const std::vector<uint8_t>& overlay = records.at(m);
        // The record buffer as a portrait's decoding leaves it: its header, then the overlay.
        std::vector<uint8_t> buffer(own.begin(), own.begin() + long(std::min<size_t>(own.size(), PORTRAIT_HEADER_LENGTH)));
        buffer.resize(PORTRAIT_HEADER_LENGTH + overlay.size(), 0);
        std::copy(overlay.begin(), overlay.end(), buffer.begin() + PORTRAIT_HEADER_LENGTH);
        portrait_layout layout = read_portrait_header(buffer.data());
        read_overlay_head(layout, buffer.data());
        out.width = layout.width;
        out.height = layout.height;
        out.base = {job.n, PORTRAIT_HEADER_LENGTH + 2 * uint64_t(layout.palette_count)};
        out.place[0] = layout.part[0];
        out.place[1] = layout.part[1];
        out.part[0] = {m, layout.part_offset[0] - PORTRAIT_HEADER_LENGTH + layout.part[0].frame_bytes() * uint64_t(f)};
        out.part[1] = {m, layout.part_offset[1] - PORTRAIT_HEADER_LENGTH};
    }
    const std::vector<uint8_t>& base = records.at(out.base.entry);
    if (out.base.at + uint64_t(out.width) * out.height > base.size()) return false;
    for (int p = 0; p < 2; ++p)
        if (out.part[p].at + out.place[p].frame_bytes() > records.at(out.part[p].entry).size()) return false;
    return true;
}

// Which stored byte each pixel of the frame shows: the background's, or the last part
// frame's byte the blit draws there; and where a part's transparent byte lies over the
// background.
struct owners {
    std::vector<layer> of;
    std::vector<bool> under_part;
};
owners owners_of(const frame_layers& layers, const record_map& records) {
    const uint64_t area = uint64_t(layers.width) * layers.height;
    owners out;
    out.of.resize(size_t(area));
    out.under_part.assign(size_t(area), false);
    for (uint64_t d = 0; d < area; ++d) out.of[d] = {layers.base.entry, layers.base.at + d};
    for (int p = 0; p < 2; ++p) {
        const part_place& place = layers.place[p];
        const uint8_t* source = records.at(layers.part[p].entry).data() + layers.part[p].at;
        for (uint32_t r = 0; r < place.height; ++r)
            for (uint32_t c = 0; c < place.width; ++c) {
                const int64_t d = part_destination(layers.width, place, r, c);
                if (d >= 0 && uint64_t(d) < area && source[uint64_t(r) * place.width + c] == 0) out.under_part[size_t(d)] = true;
            }
        for_each_drawn(layers.width, source, place, [&](int64_t d, uint64_t k) {
            if (uint64_t(d) < area) out.of[size_t(d)] = {layers.part[p].entry, layers.part[p].at + k};
        });
    }
    return out;
}

// What the given pictures ask of each stored byte of a record: the value, and the picture
// and pixel that asked it first. Every pixel of every picture asks for the byte behind
// it, changed or not, so that two files that show one stored pixel differently are
// found whichever of them changed it.
struct ask {
    uint32_t picture = 0;  // 0: not asked; else the asker's number, from 1
    uint8_t value = 0;
    uint32_t pixel = 0;
};
using asks = std::map<int, std::vector<ask>>;  // by record, a slot a byte

// Two pictures that ask different values of some stored bytes: how many, and the first
// pixel of each.
struct conflict {
    uint64_t pixels = 0;
    uint32_t first_pixel[2] = {};
};
using conflicts = std::map<std::pair<uint32_t, uint32_t>, conflict>;

struct asking {
    explicit asking(const record_map& r) : records(r) {}
    const record_map& records;
    asks all;
    conflicts found;
    std::vector<const composite_picture*> by_number = {nullptr};
    std::vector<uint32_t> widths = {0};

    uint32_t number_of(const composite_picture& picture, uint32_t width) {
        by_number.push_back(&picture);
        widths.push_back(width);
        return uint32_t(by_number.size() - 1);
    }
    void ask_for(const layer& where, uint8_t value, uint32_t picture, uint32_t pixel) {
        std::vector<ask>& slots = all[where.entry];
        if (slots.empty()) slots.resize(records.at(where.entry).size());
        ask& slot = slots[size_t(where.at)];
        if (slot.picture == 0) {
            slot = {picture, value, pixel};
            return;
        }
        if (slot.value == value || slot.picture == picture) return;
        conflict& c = found[{slot.picture, picture}];
        if (c.pixels++ == 0) c.first_pixel[0] = slot.pixel, c.first_pixel[1] = pixel;
    }
};

// The composite decoded from these records alone by the extraction's own walk, over the
// palette table `table`: its picture and every other frame, as drawn.
bool decode_alone(int n, const record_map& records, const uint8_t* table, shown_picture& picture,
                  std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> archive(ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE, 0);
    put_magic(archive.data());
    for (const auto& [entry, bytes] : records) {
        put_entry_in(archive.data() + ARCHIVE_HEADER_LENGTH, entry, {uint32_t(archive.size()), uint32_t(bytes.size())});
        archive.insert(archive.end(), bytes.begin(), bytes.end());
    }
    memory_source source(archive.data(), archive.size(), "");
    archive_buffers buffers;
    zeroed_buffer canvas;
    if (!allocate_buffers(buffers, true) || !canvas.allocate(PIXEL_BUFFER_SIZE)) return false;
    archive_walk walk(buffers, source);
    if (walk.begin() != index_load::loaded) return false;
    std::memcpy(buffers.palette, table, PALETTE_TABLE_SIZE);
    walk.decode(n);
    if (walk.entry().status != entry_status::picture) return false;
    show_picture(walk.entry().image, picture);
    frames.clear();
    const size_t area = size_t(picture.area());
    for (uint32_t f = 1; walk.draw_frame(f, canvas.data()); ++f) frames.emplace_back(canvas.data(), canvas.data() + area);
    return true;
}

const std::vector<uint8_t>& frame_of(const shown_picture& picture, const std::vector<std::vector<uint8_t>>& frames, int f) {
    return f == 0 ? picture.pixels : frames[size_t(f - 1)];
}

// What a composite shows, in the original and with the new records.
struct composite_views {
    shown_picture original, made;
    std::vector<std::vector<uint8_t>> original_frames, made_frames;
    bool changed() const { return made != original || made_frames != original_frames; }
};

std::string files_of(const composite_job& job) {
    std::string text;
    for (const composite_picture& p : job.pictures) text += (text.empty() ? "" : ", ") + p.path;
    return text;
}

}  // namespace

namespace {

// The records of every composite the jobs are for, and of every portrait's overlay
// record, as the original holds them.
bool keep_records(const std::vector<composite_job>& jobs, byte_source& archive, const uint8_t* index_table,
                  record_map& original, refused_pictures& refused) {
    bool good = true;
    auto keep = [&](int entry, const std::string& path) {
        std::string why;
        if (original.count(entry) || record_of(archive, index_table, entry, original[entry], why)) return true;
        refuse_picture(refused, path, why);
        return false;
    };
    for (const composite_job& job : jobs) {
        const std::string& first = job.pictures.front().path;
        good = keep(job.n, first) && (job.kind != entry_kind::portrait || keep(overlay_of(job.n), first)) && good;
    }
    return good;
}

// Each pixel of each picture asks its layer for its value; the pixels of each entry that
// change its background under a part are counted.
bool gather_asks(const std::vector<composite_job>& jobs, const record_map& original, asking& a,
                 std::map<int, uint64_t>& under_part, refused_pictures& refused) {
    bool good = true;
    for (const composite_job& job : jobs)
        for (const composite_picture& picture : job.pictures) {
            frame_layers layers;
            if (!layers_of(job, original, picture.frame, layers)) {
                refuse_picture(refused, picture.path, "its frame's layers run past its records");
                good = false;
                continue;
            }
            const uint32_t number = a.number_of(picture, layers.width);
            const owners owner = owners_of(layers, original);
            for (size_t d = 0; d < picture.indices.size(); ++d) {
                const uint8_t value = picture.indices[d];
                const layer& shown = owner.of[d];
                const bool background = shown.entry == layers.base.entry && shown.at == layers.base.at + d;
                const bool changed = value != picture.original[d];
                if (changed && background && owner.under_part[d]) ++under_part[job.n];
                a.ask_for(shown, value, number, uint32_t(d));
                // A part's byte 0 is transparent: index 0 there is the background's.
                if (changed && !background && value == 0) a.ask_for({layers.base.entry, layers.base.at + d}, 0, number, uint32_t(d));
            }
        }
    return good;
}

// Each pair of pictures that show stored pixels differently, in a line, both refused.
bool say_conflicts(const asking& a, refused_pictures& refused) {
    for (const auto& [pair, c] : a.found) {
        const composite_picture& one = *a.by_number[pair.first];
        const composite_picture& other = *a.by_number[pair.second];
        refused.insert(one.path);
        refused.insert(other.path);
        report("%s and %s show %s they share differently (the first at %s of the one, %s of the other); make them "
               "agree, or give only one\n",
               one.path.c_str(), other.path.c_str(), plural(c.pixels, "stored pixel", "stored pixels").c_str(),
               at_text(c.first_pixel[0], a.widths[pair.first]).c_str(),
               at_text(c.first_pixel[1], a.widths[pair.second]).c_str());
    }
    return a.found.empty();
}

// The records with every byte asked of them.
void apply_asks(const asking& a, const record_map& original, record_map& made, std::set<int>& changed_records) {
    made = original;
    for (const auto& [entry, slots] : a.all) {
        std::vector<uint8_t>& bytes = made[entry];
        for (size_t k = 0; k < slots.size(); ++k)
            if (slots[k].picture && bytes[k] != slots[k].value) {
                bytes[k] = slots[k].value;
                changed_records.insert(entry);
            }
    }
}

// What every composite the new records reach shows, in the original and with them: the
// jobs' entries, and the portraits whose overlay record changed.
bool decode_views(const std::vector<composite_job>& jobs, const std::vector<portrait_state>& portraits,
                  const record_map& original, const record_map& made, const std::set<int>& changed_records,
                  std::map<int, const composite_job*>& job_of, std::map<int, composite_views>& views) {
    for (const composite_job& job : jobs) job_of[job.n] = &job;
    for (int k = 0; k < PORTRAITS; ++k) {
        const int n = FIRST_PORTRAIT + k;
        if (!job_of.count(n) && changed_records.count(overlay_of(n)) && portraits[size_t(k)].picture) views[n];
    }
    for (const composite_job& job : jobs) views[job.n];
    for (auto& [n, view] : views) {
        record_map own_original, own_made;
        const bool portrait = n >= FIRST_PORTRAIT && n <= LAST_PORTRAIT;
        for (const int entry : {n, portrait ? overlay_of(n) : -1}) {
            if (entry < 0) continue;
            if (!original.count(entry)) return false;
            own_original[entry] = original.at(entry);
            own_made[entry] = made.count(entry) ? made.at(entry) : original.at(entry);
        }
        const uint8_t* table = job_of.count(n) ? job_of[n]->palette_table : portraits[size_t(n - FIRST_PORTRAIT)].palette_table;
        if (!decode_alone(n, own_original, table, view.original, view.original_frames) ||
            !decode_alone(n, own_made, table, view.made, view.made_frames)) {
            report("%s cannot be decoded from its records alone, so no change to it is made\n", entry_name(n).c_str());
            return false;
        }
    }
    return true;
}

// Each given picture's changes came out as asked.
bool check_asked(const std::vector<composite_job>& jobs, const std::map<int, composite_views>& views,
                 refused_pictures& refused) {
    bool good = true;
    for (const composite_job& job : jobs)
        for (const composite_picture& picture : job.pictures) {
            const composite_views& view = views.at(job.n);
            if (picture.frame > 0 && size_t(picture.frame) > view.made_frames.size()) continue;
            const std::vector<uint8_t>& made_frame = frame_of(view.made, view.made_frames, picture.frame);
            for (size_t d = 0; d < picture.indices.size() && d < made_frame.size(); ++d)
                if (picture.indices[d] != picture.original[d] && made_frame[d] != picture.indices[d]) {
                    refuse_picture(refused, picture.path, "the pixel at " + at_text(d, view.made.width) +
                                                              " cannot be made by its layers (it would show index " +
                                                              std::to_string(made_frame[d]) + ")");
                    good = false;
                    break;
                }
        }
    return good;
}

// The notes of a job's edit: colours mapped, background changed under parts, the
// portraits its parts change too.
void note_job(const composite_job& job, const std::map<int, composite_views>& views, const std::set<int>& changed_records,
              const std::map<int, uint64_t>& under_part, entry_edit& edit) {
    const int n = job.n;
    for (const composite_picture& p : job.pictures) edit.said.insert(edit.said.end(), p.said.begin(), p.said.end());
    if (job.mapped)
        edit.notes.push_back(plural(job.mapped, "pixel", "pixels") + " mapped to the nearest colours of the entry's palette");
    if (under_part.count(n))
        edit.notes.push_back(plural(under_part.at(n), "pixel", "pixels") +
                             " under transparent pixels of its parts change its background, which every frame shows");
    if (n < FIRST_PORTRAIT || !changed_records.count(overlay_of(n))) return;
    std::string names;
    for (const auto& [m, other] : views)
        if (m != n && overlay_of(m) == overlay_of(n) && other.changed()) {
            names += (names.empty() ? "" : ", ") + entry_name(m);
            edit.sharing.push_back(m);
        }
    if (!names.empty())
        edit.notes.push_back("its parts change " + names + " too: they share overlay record " + std::to_string(overlay_of(n)));
}

}  // namespace

bool make_composite_edits(const std::vector<composite_job>& jobs, byte_source& archive, const uint8_t* index_table,
                          const std::vector<portrait_state>& portraits, std::vector<entry_edit>& edits,
                          refused_pictures& refused) {
    record_map original, made;
    if (!keep_records(jobs, archive, index_table, original, refused)) return false;
    asking a(original);
    std::map<int, uint64_t> under_part;
    if (!gather_asks(jobs, original, a, under_part, refused) || !say_conflicts(a, refused)) return false;
    std::set<int> changed_records;
    apply_asks(a, original, made, changed_records);
    // Portraits that share a changed overlay record: theirs too, for their views.
    for (int k = 0; k < PORTRAITS; ++k) {
        const int n = FIRST_PORTRAIT + k;
        std::string why;
        if (!original.count(n) && changed_records.count(overlay_of(n)) && portraits[size_t(k)].picture &&
            !record_of(archive, index_table, n, original[n], why)) {
            report("%s cannot be decoded from its records alone, so no change to it is made\n", entry_name(n).c_str());
            return false;
        }
    }
    std::map<int, const composite_job*> job_of;
    std::map<int, composite_views> views;
    if (!decode_views(jobs, portraits, original, made, changed_records, job_of, views) || !check_asked(jobs, views, refused))
        return false;
    for (auto& [n, view] : views) {
        entry_edit edit;
        edit.entry = n;
        const composite_job* job = job_of.count(n) ? job_of[n] : nullptr;
        edit.given = job != nullptr;
        edit.pictures = job ? job->pictures.size() : 0;
        edit.file = job ? files_of(*job) : entry_name(n);
        edit.changed = view.changed();
        if (edit.changed) {
            edit.expected = view.made;
            edit.expected_frames = view.made_frames;
        }
        if (changed_records.count(n)) edit.record = made[n];
        edit.description = std::string(n >= FIRST_PORTRAIT && n <= LAST_PORTRAIT ? "portrait" : "sheet") + ", " +
                           size_text(view.made.width, view.made.height);
        if (job) note_job(*job, views, changed_records, under_part, edit);
        edits.push_back(std::move(edit));
    }
    // The overlay records changed: their entries keep showing what they showed.
    for (const int m : changed_records) {
        if (views.count(m)) continue;
        entry_edit edit;
        edit.entry = m;
        edit.given = false;
        edit.file = entry_name(m);
        edit.record = made[m];
        edits.push_back(std::move(edit));
    }
    std::sort(edits.begin(), edits.end(), [](const entry_edit& a, const entry_edit& b) { return a.entry < b.entry; });
    return true;
}
