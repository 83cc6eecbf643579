/*
 * Checks a made archive against expected hashes in one walk, and explains mismatches in a second.
 * Both passes work through a side, which must be allocated before its walk begins, and they
 * compare entries between calls to next(), since entry() shows the current one. prove_by_hashes
 * collects the differing entry numbers in walk order; describe_differences steps the original and
 * the made archive together and takes that list in the same order, leaving the wording to compare
 * and difference_of.
 */
#include "pack/proof.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "archive/container.h"
#include "archive/walk.h"
#include "pack/shown_hash.h"
#include "pack/text.h"

namespace {

// One of the two archives as the proof walks it, with what it shows of the current entry.
struct side {
    // The walk is built over these buffers, so they are declared before it and destroyed after it.
    archive_buffers buffers;
    std::unique_ptr<archive_walk> walk;
    shown_picture shown;
    zeroed_buffer canvas;
    // Valid once allocate() has succeeded, as the walk is null until then.
    const decoded_entry& entry() const { return walk->entry(); }
};

std::string pixel_text(uint64_t i, uint32_t width) { return "the pixel at " + at_text(i, width); }

// The first way `got` differs from `wanted`.
std::string difference_of(const shown_picture& got, const shown_picture& wanted) {
    // Size and form go first because the pixel loops below index both pictures with one counter.
    if (got.width != wanted.width || got.height != wanted.height || got.form != wanted.form)
        return "it would decode as " + size_text(got.width, got.height) + " rather than " +
               size_text(wanted.width, wanted.height);
    for (size_t i = 0; i < got.palette.size(); i += 3)
        if (std::memcmp(&got.palette[i], &wanted.palette[i], 3) != 0)
            return "palette entry " + std::to_string(i / 3) + " would show " + colour_text(&got.palette[i]) +
                   " rather than " + colour_text(&wanted.palette[i]);
    if (got.form == picture_form::direct) {
        // Three bytes make a pixel, so a mismatch at i = 9 is named as pixel 3.
        for (size_t i = 0; i < got.pixels.size(); i += 3)
            if (std::memcmp(&got.pixels[i], &wanted.pixels[i], 3) != 0)
                return pixel_text(i / 3, got.width) + " would show " + colour_text(&got.pixels[i]) + " rather than " +
                       colour_text(&wanted.pixels[i]);
        return "it would differ";
    }
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        if (got.pixels[i] == wanted.pixels[i]) continue;
        // Said in colours, which an editor shows, with the indices behind them.
        auto shows = [](const shown_picture& p, uint8_t index) {
            // An index the palette does not reach has no colour to name: with 16 colours (48
            // bytes), index 15 needs exactly 48 and is shown in colour, while 20 needs 63 and is
            // given by number.
            if (3 * size_t(index) + 3 > p.palette.size()) return "index " + std::to_string(index);
            return colour_text(&p.palette[3 * size_t(index)]) + " (index " + std::to_string(index) + ")";
        };
        std::string text = pixel_text(i, got.width) + " would show " + shows(got, got.pixels[i]) + " rather than " +
                           shows(wanted, wanted.pixels[i]);
        if (got.form == picture_form::palette_4 && got.area() % 2 && i + 1 == got.area())
            text += ": a 4-bit picture of an odd pixel count takes its last pixel from the picture before it";
        return text;
    }
    return "it would differ";
}

// Whether both sides draw the same other frames.
bool same_frames(side& a, side& b) {
    const frame_source &fa = a.entry().frames, &fb = b.entry().frames;
    if (fa.any() != fb.any()) return false;
    if (!fa.any()) return true;
    // The product is taken in 64 bits and capped at the canvas size. The size of a serves both
    // sides, as compare() gets here after the pictures themselves matched.
    const size_t bytes = size_t(std::min<uint64_t>(a.entry().image.width * uint64_t(a.entry().image.height),
                                                   PIXEL_BUFFER_SIZE));
    // Counts need no separate check: if a has three other frames and b two, f = 3 draws on a alone
    // and the result is false.
    for (uint32_t f = 1;; ++f) {
        const bool drawn_a = a.walk->draw_frame(f, a.canvas.data());
        const bool drawn_b = b.walk->draw_frame(f, b.canvas.data());
        if (drawn_a != drawn_b) return false;
        if (!drawn_a) return true;
        if (std::memcmp(a.canvas.data(), b.canvas.data(), bytes) != 0) return false;
    }
}

bool allocate(side& s, byte_source& archive) {
    if (!allocate_buffers(s.buffers, true) || !s.canvas.allocate(PIXEL_BUFFER_SIZE)) return false;
    s.walk.reset(new archive_walk(s.buffers, archive));
    return true;
}

// How the new archive's entry differs from the original's beside it.
void compare(side& a, side& b, std::vector<proof_difference>& differences) {
    const decoded_entry &ea = a.entry(), &eb = b.entry();
    const int n = eb.n;
    const bool picture_a = ea.status == entry_status::picture, picture_b = eb.status == entry_status::picture;
    if (picture_a != picture_b || ea.kind != eb.kind || ea.status != eb.status) {
        differences.push_back({n, false, picture_a ? "its picture would not be written" : "it would be written as it is not now"});
        return;
    }
    // For an entry without a picture shown_hash takes in just kind and status, and those are equal
    // here.
    if (!picture_a) return;
    show_picture(ea.image, a.shown);
    show_picture(eb.image, b.shown);
    // The new archive's picture is passed as `got` and the original's as `wanted`, so the text
    // says what would be shown instead of what is.
    if (a.shown != b.shown)
        differences.push_back({n, false, difference_of(b.shown, a.shown)});
    else if (!same_frames(a, b))
        differences.push_back({n, false, "its other frames would differ"});
}

}  // namespace

// `differing` is appended to and its emptiness is the result, so it must come in empty. `expected`
// is indexed by entry number and needs a number for each entry walked from `from` on.
bool prove_by_hashes(byte_source& made, const std::vector<uint64_t>& expected, int from, std::vector<int>& differing,
                     bool& unreadable) {
    unreadable = false;
    side b;
    if (!allocate(b, made) || b.walk->begin() != index_load::loaded) {
        unreadable = true;
        return false;
    }
    while (b.walk->next()) {
        const int n = b.entry().n;
        // Earlier entries are still walked, since they leave residue that later ones inherit.
        if (n < from) continue;
        // An entry unread for another reason goes on to the hash, which covers its kind and
        // status.
        if (b.entry().status == entry_status::unread && b.entry().why.code == note_code::read_error) {
            unreadable = true;
            return false;
        }
        if (shown_hash(*b.walk, b.canvas.data()) != expected[size_t(n)]) differing.push_back(n);
    }
    return differing.empty();
}

void describe_differences(byte_source& original, byte_source& made, const std::vector<const entry_edit*>& edits,
                          const std::vector<int>& differing, std::vector<proof_difference>& differences) {
    side a, b;
    if (!allocate(a, original) || !allocate(b, made) || a.walk->begin() != index_load::loaded ||
        b.walk->begin() != index_load::loaded) {
        // Entry -1 marks a message about the archives as a whole; say_differences prints it alone.
        differences.push_back({-1, false, "the archives cannot both be read again to say how they differ"});
        return;
    }
    size_t next = 0;
    // The list is tested first, so neither archive is walked beyond the last entry to explain.
    while (next < differing.size() && a.walk->next() && b.walk->next()) {
        const int n = b.entry().n;
        if (n != differing[next]) continue;
        ++next;
        // `edits` is indexed by entry number; a null pointer or a number past its end means no
        // edit.
        const entry_edit* edit = size_t(n) < edits.size() ? edits[size_t(n)] : nullptr;
        // An edited entry is meant to differ from the original, so it is not compared with it.
        if (edit && edit->changed)
            differences.push_back({n, true, b.entry().status == entry_status::picture ? "it would decode otherwise"
                                                                                      : "its new record would give no picture"});
        else
            compare(a, b, differences);
    }
}
