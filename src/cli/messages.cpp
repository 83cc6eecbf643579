/*
 * Turns the codes and numbers of an entry's note, and a few other failures, into English text that
 * is returned, not printed. One function words a single entry; another words a run of them and
 * falls back on the first where its wording also serves for several. Both take the numbers by
 * their place in `shared` and `own`, and what a place means changes with the code, so whatever
 * fills a note must keep to the places read here.
 */
#include "cli/messages.h"

#include "archive/format.h"
#include "platform/input_file.h"

namespace {

std::string number(uint64_t value) { return std::to_string(value); }

}  // namespace

std::string read_failure_text(const read_failure& failure) {
    // A known sector wins; the system's error is looked at only without one.
    if (failure.sector_known) return "sector " + number(failure.sector) + " of the disc cannot be read";
    return system_error_text(failure.error);
}

std::string image_cut_text(uint64_t image_sectors, uint64_t archive_last_sector) {
    // Sectors count from 0, so an image of 1490 sectors ends after sector 1489. The count is
    // unsigned and must be at least 1.
    return "the image ends after sector " + number(image_sectors - 1) + ", before the end of CG.KWZ (sector " +
           number(archive_last_sector) + ")";
}

std::string note_text(const entry_note& note) {
    const uint64_t* shared = note.shared;
    const uint64_t* own = note.own;
    switch (note.code) {
    case note_code::index_cut: return "the archive ends inside its index";
    case note_code::overlay_index_cut:
        return "the archive ends inside its index, before the entry of overlay record " + number(own[0]);
    case note_code::repeats_unread: return "it repeats a record that could not be read";
    case note_code::read_error: return "read error (" + read_failure_text(note.failure) + ")";
    case note_code::ends_before:
        return "the archive ends before this entry's record (offset " + number(own[0]) + ", archive " +
               number(shared[0]) + " bytes)";
    case note_code::overlay_ends_before:
        return "the archive ends before its overlay record, entry " + number(own[0]) + " (offset " + number(own[1]) +
               ", archive " + number(shared[0]) + " bytes)";
    case note_code::ends_inside:
        return "the archive ends inside its record (" + number(shared[0]) + " of " + number(shared[1]) + " bytes)";
    case note_code::overlay_ends_inside:
        // The entry's number comes from `shared` here, where the other overlay cases take it from
        // `own`.
        return "the archive ends inside its overlay record, entry " + number(shared[2]) + " (" + number(shared[0]) +
               " of " + number(shared[1]) + " bytes)";
    case note_code::image_ends_before:
        return "the image ends before this entry's record (offset " + number(own[0]) + "; it holds " + number(shared[0]) +
               " bytes of the archive)";
    case note_code::image_overlay_ends_before:
        return "the image ends before its overlay record, entry " + number(own[0]) + " (offset " + number(own[1]) +
               "; it holds " + number(shared[0]) + " bytes of the archive)";
    case note_code::image_ends_inside:
        // The byte counts stand one place later than for ends_inside: `shared` of 90000, 40, 100
        // gives "40 of 100 bytes".
        return "the image ends inside its record (" + number(shared[1]) + " of " + number(shared[2]) + " bytes)";
    case note_code::image_overlay_ends_inside:
        return "the image ends inside its overlay record, entry " + number(own[0]) + " (" + number(shared[1]) + " of " +
               number(shared[2]) + " bytes)";
    case note_code::palette_too_long: return "palette count above " + number(PALETTE_WORDS);
    case note_code::past_record_end: return "data runs past the end of the record buffer";
    case note_code::pixels_too_large: return "image does not fit the pixel buffer";
    case note_code::empty_picture: return "empty picture (" + number(shared[0]) + " x " + number(shared[1]) + ")";
    case note_code::none: break;
    }
    // Reached by `none` and by a code without a case above.
    return "";
}

// A run's text never uses `own`: the codes whose single wording does have a case here, and
// note_text reads none of it for the rest. A new code that words a number from `own` needs its own
// case here too.
std::string run_text(const entry_note& note, const entry_note& last) {
    switch (note.code) {
    case note_code::read_error:
        // First and last sectors of 100 and 103 give "sectors 100 to 103"; equal ones, or a first
        // failure without a sector, take the single wording. Only the first is asked whether its
        // sector is known, so the last must have one whenever the first does.
        if (!note.failure.sector_known || last.failure.sector == note.failure.sector) break;
        return "read error (sectors " + number(note.failure.sector) + " to " + number(last.failure.sector) +
               " of the disc cannot be read)";
    case note_code::overlay_index_cut:
        return "the archive ends inside its index, before the entries of their overlay records";
    case note_code::repeats_unread: return "they repeat a record that could not be read";
    case note_code::ends_before: return "the archive ends before their records (archive " + number(note.shared[0]) + " bytes)";
    case note_code::overlay_ends_before:
        return "the archive ends before their overlay records (archive " + number(note.shared[0]) + " bytes)";
    case note_code::image_ends_before: return "the image ends before their records";
    case note_code::image_overlay_ends_before: return "the image ends before their overlay records";
    case note_code::image_overlay_ends_inside: return "the image ends inside their overlay records";
    default: break;
    }
    return note_text(note);
}

std::string record_fit_text(record_fit fit) {
    switch (fit) {
    case record_fit::too_wide: return "a record's width and height are at most 65535";
    case record_fit::palette_too_long: return "a record's palette holds at most 256 colours";
    case record_fit::pixels_too_large:
        return "its pixels would not fit the pixel buffer of " + number(PIXEL_BUFFER_SIZE) + " bytes";
    case record_fit::record_too_long:
        return "its record would not fit the record buffer of " + number(RECORD_BUFFER_SIZE) + " bytes";
    default: return "it fits";
    }
}
