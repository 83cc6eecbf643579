// tivoka-pack's run, in its steps: the outputs checked, the original copied as it is
// into the staged folder (each of its bytes read once), the edits made against that
// copy, the new archive written over it, proved by reading it back, published, and
// summed up.
#include "pack/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "archive/container.h"
#include "archive/new_archive.h"
#include "cli/messages.h"
#include "cli/option_value.h"
#include "disc/read/file_source.h"
#include "disc/read/medium_file.h"
#include "pack/edits.h"
#include "pack/image.h"
#include "pack/inputs.h"
#include "pack/options.h"
#include "pack/outputs.h"
#include "pack/picture_prefetch.h"
#include "pack/proof.h"
#include "pack/record_spill.h"
#include "pack/say.h"
#include "pack/source_content.h"
#include "pack/text.h"
#include "pack/watched_source.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/report.h"
#include "platform/staged_files.h"
#include "run/memory_end.h"

namespace {

// A new-handler that returned would make operator new try again, so this one has to end the
// process.
[[noreturn]] void out_of_memory() { end_for_want_of_memory(nullptr); }

// What the run is making, and where.
struct pack_run {
    // Held by reference: the options must outlive the run, as they do in pack().
    const pack_options& options;
    output_form form;
    opened_archive original;
    image_job image;
    staged_files staged;
    // The prefetch's threads read this list by reference. It must not change once they are
    // started, and it stands before prefetch so that it is destroyed after the threads are joined.
    std::vector<given_picture> given;
    refused_pictures refused;
    edit_results edits;
    // The pictures' files, read on other cores from when the original is known on.
    std::unique_ptr<picture_prefetch> prefetch;
    // Both are set in make_new_archive once the records are placed; prove() and sum_up() read them
    // afterwards.
    bool archive_changed = false;
    uint64_t new_length = 0;

    explicit pack_run(const pack_options& o) : options(o), form(form_of_output(o.output)) {}
    bool is_image() const { return form == output_form::iso || form == output_form::cue; }
};

// The outputs, before anything is read but the original's descriptors: nothing given is
// written over, and no file nobody named.
bool check_outputs(pack_run& run) {
    // The last four characters give way to .cue, so that game.chd is answered with commands naming
    // game.cue.
    const std::string& output = run.options.output;
    if (run.form == output_form::chd) {
        const std::string cue = output.substr(0, output.size() - 4) + ".cue";
        report("-o %s: CHD images are not written; write %s, then make the CHD of it with chdman createcd -i %s -o %s\n",
               shown_name(output).c_str(), shown_name(cue).c_str(), shown_name(cue).c_str(), shown_name(output).c_str());
        return false;
    }
    // These two tests need nothing but the command line, so they come before the pictures are
    // gathered and the original is opened. The name test is for cue output, the form in which a
    // sheet has to name files.
    output_refusal refusal;
    if (!output_among_pictures(output, run.options.pictures, refusal) ||
        (run.form == output_form::cue && !sheet_name_is_writable(output, refusal))) {
        say_output_refusal(refusal, output);
        return false;
    }
    if (!gather_pictures(run.options.pictures, run.given, run.refused)) {
        say_refused_run(run.refused, run.given, output);
        return false;
    }
    if (!open_original(run.options.original, run.original)) return false;
    // An archive is a single file. An image's list comes from its layout, which prepare_image has
    // to work out first, with the sheet or the single image file at the end as check_output_files
    // expects.
    std::vector<std::string> files = {output};
    if (run.is_image()) {
        run.image.form = run.form == output_form::iso ? image_form::iso : image_form::cue;
        run.image.output = output;
        image_failure failure;
        if (!prepare_image(run.original, run.image, failure)) {
            say_image_failure(failure, output, run.options.original);
            return false;
        }
        files = image_files(run.image.layout);
    }
    // prepare_output runs only when check_output_files has passed, so a run refused for a file in
    // the way makes no folder.
    if (!check_output_files(files, run.options.original, run.original, refusal) || !prepare_output(output, refusal)) {
        say_output_refusal(refusal, output);
        return false;
    }
    return original_is_whole(run.original);
}

// A CHD original's damaged hunks, which a failed read names only by sector.
void say_original_damage(const pack_run& run) {
    for (const std::string& damage : damage_of(run.original.disc.track.image_file))
        report("%s: %s\n", shown_name(run.original.disc.track.image).c_str(), damage.c_str());
}

// The file and the sector in it where a read of the original failed.
void say_original_unreadable(pack_run& run, const read_failure& failure) {
    const byte_source& source = *run.original.source;
    // When the archive lies in a disc image, the failure counts sectors on the disc, while the
    // user needs the place in the image file. With first_sector 100, start 23520 and frame 2352,
    // disc sector 105 is 105 - 100 + 10 = sector 15 of the file.
    if (source.failure().sector_known && run.original.source == &run.original.disc) {
        const disc_track& track = run.original.disc.track;
        read_failure in_file = failure;
        in_file.sector = failure.sector - track.layout.first_sector + track.layout.start / track.layout.frame;
        report("%s cannot be read: sector %llu of it cannot be read\n", shown_name(track.image).c_str(),
               static_cast<unsigned long long>(in_file.sector));
        say_original_damage(run);
        return;
    }
    say_unreadable("", source.name(), failure);
}

// The original copied into the staged folder as it is: the archive alone, or the whole
// image.
bool copy_original(pack_run& run) {
    // The staged folder is opened first, since each of the three ways to copy writes into it: a
    // whole image, an archive that is a file of its own, or an archive taken out of a disc image.
    const std::string& output = run.options.output;
    if (!run.staged.open(output)) {
        say_staging_failure(output, run.staged.error());
        return false;
    }
    if (run.is_image()) {
        image_failure failure;
        if (copy_image(run.original, run.image, run.staged, failure)) return true;
        say_image_failure(failure, output, run.options.original);
        say_original_damage(run);
        return false;
    }
    if (run.original.source == &run.original.file) {
        file_copy_content copy(run.original.file.file());
        const stage_result written = run.staged.write(output, copy);
        if (written == stage_result::written) return true;
        // The write can fail on either side. read_failed tells a fault in reading the original
        // from one in the staged folder, so that the message names the right file.
        if (copy.read_failed) {
            read_failure failure;
            failure.error = copy.read_error;
            say_unreadable("", run.original.source->name(), failure);
        } else {
            say_staging_failure(output, run.staged.error());
        }
        return false;
    }
    // The wrapper remembers a failed read, which the stage result alone does not describe:
    // content_failed together with original.failed() puts the blame on the original, anything else
    // on the staging.
    watched_source original(*run.original.source);
    source_content content(original);
    const stage_result written = run.staged.write(output, content);
    if (written == stage_result::written) return true;
    if (written == stage_result::content_failed && original.failed())
        say_original_unreadable(run, original.failure());
    else
        say_staging_failure(output, run.staged.error());
    return false;
}

// The archive in the staged copy, which the edits are made against and the new archive
// is made of.
struct copied_archive {
    // One of the two is opened, and source points at it inside this same object. A copied or moved
    // copied_archive would still point into the old one, so it is filled in place by open_copy.
    file_source file;
    disc_file_source disc;
    byte_source* source = nullptr;
};

// Opens the staged files, not the original, and is used twice: for the copy the edits are made
// against, and by prove() for an archive that was written.
bool open_copy(pack_run& run, copied_archive& copy) {
    if (run.is_image()) {
        image_failure failure;
        if (!open_staged_archive(run.image, run.staged, copy.disc, failure)) {
            say_image_failure(failure, run.options.output, run.options.original);
            return false;
        }
        copy.source = &copy.disc;
        return true;
    }
    open_failure failure;
    if (!copy.file.open(run.staged.staged_path(run.options.output), failure)) {
        say_staging_failure(run.options.output, failure.error);
        return false;
    }
    copy.source = &copy.file;
    return true;
}

// Each changed record placed: over its old one where it fits and is its own, else after
// the end; entries of size 0 after an edited one that moved are pointed at the record
// they repeated, so that they still show what they showed.
bool place_records(const pack_run& run, const uint8_t* index, uint64_t length, new_archive& made) {
    // Looks edits up by entry number. The pointers go into run.edits.edits, so that vector must
    // not grow or shrink while they are in use.
    std::vector<const entry_edit*> edit_of(ENTRY_COUNT, nullptr);
    for (const entry_edit& edit : run.edits.edits) edit_of[size_t(edit.entry)] = &edit;
    for (int n = 0; n < ENTRY_COUNT; ++n) {
        const entry_edit* edit = edit_of[size_t(n)];
        if (!edit || !edit->has_record) continue;
        // Asked of the index as it was read, not of the table being changed, so that the answer
        // does not depend on which entries were placed earlier.
        const bool own = record_is_its_own(index, n, length);
        if (!made.place(n, edit->stored, edit->record_size, own)) {
            report("the new archive would be larger than an archive's 32-bit offsets reach\n");
            return false;
        }
        const int repeated = entry_whose_record_is_shown(index, n);
        // An entry still at its old offset needs nothing more: the entries after it are left as
        // they are.
        if (repeated < 0 || entry_in(made.index_table(), n).offset == entry_in(index, n).offset) continue;
        const index_entry old = entry_in(index, repeated);
        // Say entry 5 has its record at 4096, and 6 and 7 have size 0 and repeat it. Once 5 is
        // placed elsewhere, 6 and 7 are given 5's old offset and size, and go on showing the old
        // record. The first entry that is not a repeat ends the run.
        for (int m = n + 1; m < ENTRY_COUNT && repeats_the_record_before(entry_in(index, m)); ++m) {
            // This entry has a new record of its own, and those after it are dealt with when the
            // outer loop reaches it.
            if (edit_of[size_t(m)] && edit_of[size_t(m)]->has_record) break;
            put_entry_in(made.index_table(), m, old);
        }
    }
    return true;
}

// The new archive written over the copy: records at their places, then its head.
bool write_archive_file(pack_run& run, record_spill& spill, new_archive& made) {
    const std::string path = run.staged.staged_path(run.options.output);
    std::vector<uint8_t> bytes;
    // The records wait in the spill, and one buffer is reused to carry them across one at a time.
    // The spill is kept in the staged folder, so a failed read of it is reported as a staging
    // failure too.
    for (const new_archive::placed_record& r : made.records()) {
        bytes.resize(r.size);
        if (!spill.read(r.stored, bytes.data(), r.size) || !run.staged.write_at(path, r.offset, bytes.data(), r.size)) {
            say_staging_failure(run.options.output, run.staged.error());
            return false;
        }
    }
    // The header and the index table go out in one piece from offset 0.
    if (!run.staged.write_at(path, 0, made.head(), ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE)) {
        say_staging_failure(run.options.output, run.staged.error());
        return false;
    }
    return true;
}

// The new archive as it was written, read back and held to what its entries must show;
// on a difference the original is walked again beside it, to say how.
bool prove(pack_run& run) {
    copied_archive back;
    const bool archive_changed = run.archive_changed;
    if (run.is_image()) {
        image_failure failure;
        // An image is checked even when its archive is unchanged, and back.disc is left open on
        // the archive inside it for the hash check below.
        if (!prove_staged_image(run.image, run.staged, run.original.disc.track, back.disc, failure)) {
            say_image_failure(failure, run.options.output, run.options.original);
            return false;
        }
        back.source = &back.disc;
    } else if (!open_copy(run, back)) {
        return false;
    }
    // Reached for images alone: make_new_archive does not call prove() for an unchanged archive
    // written as a plain file.
    if (!archive_changed) return true;
    std::vector<int> differing;
    bool unreadable = false;
    // The usual way out: the hashes settle it without a second walk over the original. Otherwise
    // differing holds the entries to describe, unless the archive could not be read at all.
    if (prove_by_hashes(*back.source, run.edits.expected, run.edits.hashed_from, differing, unreadable)) return true;
    if (unreadable) {
        report("%s not written: the tool cannot read back the archive it made\n", shown_name(run.options.output).c_str());
        return false;
    }
    std::vector<const entry_edit*> edit_of(ENTRY_COUNT, nullptr);
    for (const entry_edit& edit : run.edits.edits) edit_of[size_t(edit.entry)] = &edit;
    std::vector<proof_difference> differences;
    describe_differences(*run.original.source, *back.source, edit_of, differing, differences);
    say_differences(differences, run.edits.edits);
    report("%s not written: it would not decode as it should\n", shown_name(run.options.output).c_str());
    return false;
}

bool make_new_archive(pack_run& run) {
    copied_archive copy;
    if (!open_copy(run, copy)) return false;
    record_spill spill(run.staged);
    watched_source watched(*copy.source);
    // The causes of a failure are asked in turn: the spill, then a read of the staged copy, then
    // refused pictures. If none of them holds, nothing is said here.
    if (!make_edits(watched, run.given, *run.prefetch, run.options.nearest, spill, run.edits, run.refused)) {
        if (run.edits.spill_failed)
            say_staging_failure(run.options.output, run.staged.error());
        else if (watched.failed())
            report("%s not written: its staged copy cannot be read back: %s\n", shown_name(run.options.output).c_str(),
                   read_failure_text(watched.failure()).c_str());
        else if (!run.refused.empty())
            say_refused_run(run.refused, run.given, run.options.output);
        return false;
    }
    std::vector<uint8_t> head(ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE);
    // A short read and a negative error result both fail this comparison, so no half-filled head
    // gets through.
    if (copy.source->read(0, head.data(), uint32_t(head.size())) != int64_t(head.size())) {
        report("%s not written: its staged copy cannot be read back\n", shown_name(run.options.output).c_str());
        return false;
    }
    new_archive made(*copy.source, head.data(), spill, run.options.output.c_str());
    if (!place_records(run, head.data() + ARCHIVE_HEADER_LENGTH, copy.source->length(), made)) return false;
    // Set before any call of prove(), which decides by archive_changed whether the entries need
    // checking.
    run.archive_changed = made.changed();
    run.new_length = made.length();
    // An unchanged archive needs no proof, but an image made of it is read back all the same.
    if (!made.changed()) {
        // prove() opens the staged image anew, so this handle is closed first.
        copy.disc.close();
        return !run.is_image() || prove(run);
    }
    if (run.is_image()) {
        image_failure failure;
        // The copy must stay open up to here, as the image's new archive is written with copy.disc
        // at hand.
        if (!write_new_archive(run.image, run.staged, copy.disc, made, failure)) {
            say_image_failure(failure, run.options.output, run.options.original);
            return false;
        }
    } else if (!write_archive_file(run, spill, made)) {
        return false;
    }
    // Only one of them was opened by open_copy; closing both spares a test of the form. What
    // prove() then reads comes through newly opened files.
    copy.file.close();
    copy.disc.close();
    return prove(run);
}

// What was replaced, and what was written.
int sum_up(pack_run& run) {
    // replaced and unchanged count pictures, which edit.pictures gives for each edit, while the
    // two sets hold entry numbers.
    size_t replaced = 0, unchanged = 0;
    std::set<int> replaced_entries, sharing;
    for (const entry_edit& edit : run.edits.edits) {
        // Edits that no picture was given for are neither listed nor counted.
        if (!edit.given) continue;
        for (const std::string& line : edit.said) std::printf("tivoka-pack: %s: %s\n", shown_name(edit.file).c_str(), line.c_str());
        (edit.changed ? replaced : unchanged) += edit.pictures;
        // Lines in said are printed for unchanged pictures too; notes and the replaced line are
        // for changed ones.
        if (!edit.changed) continue;
        replaced_entries.insert(edit.entry);
        sharing.insert(edit.sharing.begin(), edit.sharing.end());
        for (const std::string& note : edit.notes)
            std::printf("tivoka-pack: %s: %s\n", shown_name(edit.file).c_str(), note.c_str());
        std::printf("tivoka-pack: %s replaced by %s (%s)\n", entry_name(edit.entry).c_str(), shown_name(edit.file).c_str(),
                    edit.description.c_str());
    }
    // The entries nobody gave that change with a given one's shared parts, counted once.
    for (const int n : replaced_entries) sharing.erase(n);
    std::string pictures_replaced = plural(replaced, "picture", "pictures") + " replaced";
    if (!sharing.empty())
        pictures_replaced += std::string(replaced == 1 ? " (its part is shared by " : " (their parts are shared by ") +
                             std::to_string(sharing.size()) + " more)";
    if (!run.is_image()) {
        std::printf("tivoka-pack: %s, %zu unchanged; %s %llu bytes\n", pictures_replaced.c_str(), unchanged,
                    shown_name(run.options.output).c_str(), static_cast<unsigned long long>(run.new_length));
    } else {
        for (const std::string& line : image_notes(run.image, run.archive_changed))
            std::printf("tivoka-pack: %s\n", line.c_str());
        std::printf("tivoka-pack: %s, %s\n", image_written_text(run.image).c_str(), pictures_replaced.c_str());
    }
    if (run.staged.interrupted())
        std::printf("tivoka-pack: %s was being published when the run was interrupted; it was finished first\n",
                    shown_name(run.options.output).c_str());
    // Output to stdout is buffered, so a full disk or closed pipe may show only at the flush. The
    // status is then 1, though the archive is already published.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The order matters: check_outputs fills the list of pictures that the prefetch reads, and the
// threads then work while the original is being copied. Publishing comes after the proof and the
// bridge, so a failure in any earlier step returns with nothing published.
int pack(const pack_options& options) {
    pack_run run(options);
    if (!check_outputs(run)) return 1;
    // jobs is 0 when the user gave no number, and default_jobs() then chooses.
    run.prefetch.reset(new picture_prefetch(run.given, options.jobs ? options.jobs : default_jobs()));
    if (!copy_original(run) || !make_new_archive(run)) return 1;
    image_failure failure;
    if (run.is_image() && !write_bridge(run.image, run.staged, failure)) {
        say_image_failure(failure, options.output, options.original);
        return 1;
    }
    if (!run.staged.publish()) {
        say_staging_failure(options.output, run.staged.error());
        return 1;
    }
    return sum_up(run);
}

}  // namespace

// Help and version end here with status 0, or 1 if their text cannot be written out.
int run_pack(int argc, char** argv) {
    set_program_name("tivoka-pack");
    pack_options options;
    switch (parse_pack_options(argc, argv, options)) {
    case pack_options_result::help: std::fputs(PACK_HELP_TEXT, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case pack_options_result::version:
        // TIVOKA_VERSION has to be a string literal, as it is joined to its neighbours at compile
        // time.
        std::fputs("tivoka-pack " TIVOKA_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    // parse_pack_options has already said what is wrong.
    case pack_options_result::bad: return 1;
    case pack_options_result::run: break;
    }
    // The handler holds for the whole process, so it is set before pack() starts threads that
    // allocate; the interrupt cleanup likewise precedes the first staged file.
    std::set_new_handler(out_of_memory);
    install_interrupt_cleanup();
    return pack(options);
}
