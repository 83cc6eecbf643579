/*
 * Turns the results of a pack into the lines a user reads. The helpers ending in _text switch on a
 * failure's kind and return a phrase without a line end, which the say_ functions complete with
 * the output's name and pass to report(). image_written_text and image_notes return their text to
 * the caller instead of reporting it. Nothing is kept between calls, so the functions can be used
 * in any order.
 */
#include "pack/say.h"

#include <algorithm>

#include "cli/messages.h"
#include "disc/cd_sector.h"
#include "disc/read/cue_sheet.h"
#include "disc/read/descriptor_file.h"
#include "pack/text.h"
#include "platform/input_file.h"
#include "platform/report.h"

namespace {

constexpr size_t ENTRIES_NAMED = 8;  // in a line that names changed entries

// Worded as a clause without a capital or full stop, so that messages can end with it after a
// semicolon or "so".
const char* const HOW_TO_MASTER =
    "write the archive (-o NEW.KWZ) and master an image from it with xorriso, as man tivoka-pack shows";

// 2341 as "2,341".
std::string grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right, which leaves the positions still to come unmoved: 1234567
    // becomes 1234,567 at position 4, then 1,234,567 at position 1, where the loop stops.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string names_of(const std::vector<int>& entries) {
    std::string text;
    for (size_t i = 0; i < entries.size() && i < ENTRIES_NAMED; ++i) text += (i ? ", " : "") + entry_name(entries[i]);
    // Ten entries give eight names and "and 2 more".
    if (entries.size() > ENTRIES_NAMED) text += " and " + std::to_string(entries.size() - ENTRIES_NAMED) + " more";
    return text;
}

// A sector of a disc as its minutes, seconds and frames.
std::string address_of(uint64_t sectors) { return position_text(sectors + ADDRESS_OF_SECTOR_0); }

std::string layout_text(const layout_failure& f, const std::string& output, const std::string& argument) {
    switch (f.kind) {
    case layout_failure::unreadable:
        // An error of 0 means there is no system reason to quote, so the text just says the file
        // cannot be read whole.
        return shown_name(f.file) + ": " + (f.error ? system_error_text(f.error) : "it cannot be read whole");
    case layout_failure::several_sessions:
        return "-o " + shown_name(output) + " names a disc image, but " + shown_name(argument) +
               " holds several sessions, which tivoka-pack does not rebuild; " + HOW_TO_MASTER;
    case layout_failure::audio_to_iso: {
        // Takes off the last four characters, so `output` must end in an extension of that length:
        // new.iso is suggested as new.cue.
        const std::string cue = output.substr(0, output.size() - 4) + ".cue";
        return "-o " + shown_name(output) + " is an ISO image, which holds one track; write " + shown_name(cue) +
               " to keep its " + plural(f.count, "other track", "other tracks") + " (audio)";
    }
    case layout_failure::same_name:
        return shown_name(argument) + ": two of its files would both be " + shown_name(f.file) +
               " in the new image (a FILE line without a track, or a track number given twice); " + HOW_TO_MASTER;
    case layout_failure::bad_index: {
        // Two kinds are tested by name; whatever is neither is worded as lying inside the data
        // track.
        const char* why = f.index_kind == layout_failure::goes_back ? "goes back before the track or the INDEX before it"
                          : f.index_kind == layout_failure::past_its_file ? "lies past the end of its file"
                                                                          : "lies inside the data track";
        return shown_name(argument) + ": line " + std::to_string(f.line) + " of the sheet: its INDEX " + why +
               ", so its tracks cannot be laid out again without losing one";
    }
    // Here f.count carries the track's number, where audio_to_iso uses it for how many other
    // tracks there are.
    case layout_failure::frame_of_zero:
        return shown_name(argument) + ": its track " + std::to_string(f.count) + " has sectors of 0 bytes";
    case layout_failure::none: break;
    }
    return "";
}

// p.view names the file system or partition table that stands in the way, and is read just for the
// kinds that have one.
std::string plan_text(const plan_refusal& p, const std::string& argument) {
    const std::string disc = shown_name(argument);
    switch (p.kind) {
    case plan_refusal::unreadable: return disc + ": sector " + std::to_string(p.sector) + " of its file system cannot be read";
    case plan_refusal::past_sector_numbers:
        return disc + ": the new archive would lie past the last sector a disc's numbers reach";
    case plan_refusal::other_view:
        return disc + ": its " + p.view + " file system names another CG.KWZ than its ISO 9660 one, which tivoka-pack "
                      "cannot make the same; " + HOW_TO_MASTER;
    case plan_refusal::unread_view:
        // The detail is optional and goes in brackets when there is one.
        return disc + ": its " + p.view + " file system is of a kind tivoka-pack does not read" +
               (p.detail.empty() ? "" : " (" + p.detail + ")") + ", so it cannot make it see the new archive; " +
               HOW_TO_MASTER;
    case plan_refusal::left_behind:
        return disc + ": the new archive is longer than the old one and must move, where its " + p.view +
               " file system would not see it; " + HOW_TO_MASTER;
    case plan_refusal::partition_table:
        return disc + ": the new archive is longer than the old one and makes the image longer, which its " + p.view +
               " partition table does not allow for (a USB stick's view); " + HOW_TO_MASTER;
    case plan_refusal::none: break;
    }
    return "";
}

// These phrases follow "not written:" in say_image_failure, so "its" and "it" refer to the image
// named there.
std::string proof_text(const image_proof_failure& p) {
    switch (p.kind) {
    case image_proof_failure::unreadable: return "the tool cannot read the image it made (" + p.reason + ")";
    case image_proof_failure::sector_differs:
        return "sector " + std::to_string(p.sector) + " of its data track does not read back as it was written";
    case image_proof_failure::archive_elsewhere: return "its file system does not give CG.KWZ the place and size written";
    case image_proof_failure::files_differ: return "its file system does not name the other files where the original does";
    case image_proof_failure::track_differs:
        // Track 0 means that no single track can be named, and the text then speaks of the other
        // tracks together.
        return p.track ? "its track " + std::to_string(p.track) + " does not read back where and as the original's"
                       : "its other tracks do not read back as the original's";
    case image_proof_failure::none: break;
    }
    return "";
}

}  // namespace

// Names are printed through this function so that control characters in them reach the terminal
// escaped.
std::string shown_name(const std::string& name) { return printable_name(name); }

void say_output_refusal(const output_refusal& r, const std::string& output) {
    // One output can bring several files. If new.cue is asked for and new.bin is the trouble, this
    // reads "-o new.cue: its file new.bin"; if the output itself is, the second part is left out.
    const std::string what = "-o " + shown_name(output) + (r.file == output ? "" : ": its file " + shown_name(r.file));
    switch (r.kind) {
    case output_refusal::is_a_picture:
        // When r.given equals r.file, the file is itself a given picture; otherwise r.given is the
        // given folder that holds it.
        if (r.given == r.file)
            report("%s is a picture given, which is never written\n", what.c_str());
        else
            report("%s lies inside %s, a folder of the pictures given, which is never written into\n", what.c_str(),
                   shown_name(r.given).c_str());
        break;
    case output_refusal::unwritable_name: report("%s: %s\n", what.c_str(), r.detail.c_str()); break;
    case output_refusal::in_the_way:
        // Both names are needed here: `what` leads to the file in the way, and the output is
        // repeated as the file that does not name it.
        report("%s is there already and %s does not name it; tivoka-pack replaces no file it was not asked to (move it "
               "away, or name another NEW)\n",
               what.c_str(), shown_name(output).c_str());
        break;
    case output_refusal::of_the_original:
        // r.given is empty when the original is a plain archive, and names the disc image's file
        // otherwise.
        if (r.given.empty())
            report("%s names the original archive, which is never written\n", what.c_str());
        else
            report("%s names %s, a file of the original's disc image, which is never written\n", what.c_str(),
                   shown_name(r.given).c_str());
        break;
    // This case and folder_unwritable concern the output path itself, so they print it directly
    // and not `what`.
    case output_refusal::is_a_folder: report("-o %s is a folder; name the new archive's file\n", shown_name(output).c_str()); break;
    // The detail is already a whole message and is printed without a prefix.
    case output_refusal::folder_failed: report("%s\n", r.detail.c_str()); break;
    case output_refusal::folder_unwritable:
        report("-o %s: no file can be made in its folder (%s)\n", shown_name(output).c_str(), system_error_text(r.error));
        break;
    case output_refusal::none: break;
    }
}

// f.kind decides which nested problem is read: layout_problem, copy_problem, plan_problem or
// proof_problem. A new kind needs its own case here, or it is passed over in silence.
void say_image_failure(const image_failure& f, const std::string& output, const std::string& argument) {
    const std::string made = shown_name(output);
    switch (f.kind) {
    case image_failure::no_disc:
        // The path is looked up again at this point, just to word whether a folder or an archive
        // was given.
        report("-o %s names a disc image, but %s is %s, which has no disc to rebuild; %s\n", made.c_str(),
               shown_name(argument).c_str(), is_directory(argument) ? "a folder" : "the archive itself", HOW_TO_MASTER);
        break;
    case image_failure::unmappable:
        report("%s: %s; tivoka-pack cannot rebuild this disc, so %s\n", shown_name(argument).c_str(), f.reason.c_str(),
               HOW_TO_MASTER);
        break;
    case image_failure::layout: report("%s\n", layout_text(f.layout_problem, output, argument).c_str()); break;
    case image_failure::copy: {
        const copy_failure& c = f.copy_problem;
        // An error of 0 means the file ended early. With sector 500 known, the text becomes
        // "sector 500 of it cannot be read (it ends before it)", where the last "it" is the
        // sector.
        std::string why = c.error ? system_error_text(c.error) : "it ends before it";
        if (c.sector_known) why = "sector " + std::to_string(c.sector) + " of it cannot be read (" + why + ")";
        report("%s not written: %s: %s\n", made.c_str(), shown_name(c.file).c_str(), why.c_str());
        break;
    }
    case image_failure::staging: say_staging_failure(output, f.error); break;
    case image_failure::plan: report("%s\n", plan_text(f.plan_problem, argument).c_str()); break;
    case image_failure::past_addresses:
        report("%s not written: it would pass 99:59:74, the last address a CD's sectors can give\n", made.c_str());
        break;
    case image_failure::proof: report("%s not written: %s\n", made.c_str(), proof_text(f.proof_problem).c_str()); break;
    case image_failure::none: break;
    }
}

void say_unreadable(const std::string& output, const std::string& file, const read_failure& failure) {
    // A known sector is preferred to the system's error, which is then not shown.
    const std::string why = failure.sector_known ? "sector " + std::to_string(failure.sector) + " of the disc cannot be read"
                                                 : std::string(system_error_text(failure.error));
    // With no output named there is nothing to call "not written", so that part is dropped.
    if (output.empty())
        report("%s cannot be read: %s\n", shown_name(file).c_str(), why.c_str());
    else
        report("%s not written: %s cannot be read: %s\n", shown_name(output).c_str(), shown_name(file).c_str(), why.c_str());
}

void say_staging_failure(const std::string& output, unsigned long error) {
    report("%s not written: %s\n", shown_name(output).c_str(), system_error_text(error));
}

// Says each difference the proof found: of an edited entry, in its picture's name; of
// any other, in the name of the edit before it, which changed what it inherits.
void say_differences(const std::vector<proof_difference>& differences, const std::vector<entry_edit>& edits) {
    // Both vectors run parallel to `edits`: the entries each edit disturbs, and the explanation of
    // the first of them. They are filled in the loop and printed after it, so an edit that
    // disturbs many entries gets one line.
    std::vector<std::vector<int>> changed_after(edits.size());
    std::vector<std::string> first_what(edits.size());
    for (const proof_difference& d : differences) {
        if (d.entry < 0) {
            report("%s\n", d.what.c_str());
            continue;
        }
        // An edited difference whose entry has no edit in the list is not dropped: it goes on to
        // the search for an earlier edit below.
        const auto edit = std::find_if(edits.begin(), edits.end(), [&](const entry_edit& e) { return e.entry == d.entry; });
        if (d.edited && edit != edits.end()) {
            report("%s: the new record would not decode to this picture: %s\n", shown_name(edit->file).c_str(), d.what.c_str());
            continue;
        }
        // edits.size() stands for "none found", as it is no valid index.
        size_t before = edits.size();
        // The last match wins, so `edits` must be in ascending entry order for this to be the
        // nearest edit. With edits of entries 10, 20 and 30 and a difference at 25, it passes 10
        // and stays at 20. Edits that neither changed nor have a record are not blamed.
        for (size_t i = 0; i < edits.size(); ++i)
            if ((edits[i].changed || edits[i].has_record) && edits[i].entry < d.entry) before = i;
        // With no earlier edit to blame, the line names the entry alone and is printed at once.
        if (before == edits.size()) {
            report("the new archive would change %s: %s\n", entry_name(d.entry).c_str(), d.what.c_str());
            continue;
        }
        // Must come before the push_back, since an empty list is what marks the first difference.
        if (changed_after[before].empty()) first_what[before] = entry_name(d.entry) + ": " + d.what;
        changed_after[before].push_back(d.entry);
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        if (changed_after[i].empty()) continue;
        // The bracketed text explains the first entry alone, while names_of lists the others up to
        // its limit.
        report("%s: %s would change what later entries show: %s (%s)\n", shown_name(edits[i].file).c_str(),
               edits[i].palette_changed ? "its palette" : "its new record", names_of(changed_after[i]).c_str(),
               first_what[i].c_str());
    }
}

// Returns 1 whatever the counts are.
int say_refused_run(const refused_pictures& refused, const std::vector<given_picture>& given, const std::string& output) {
    // Every file and folder named or found, refused or not, counted once.
    refused_pictures named = refused;
    // Adding the given paths to a copy of the refused ones makes a union: a and b refused, with b,
    // c and d given, reads "2 pictures refused, of 4 given".
    for (const given_picture& picture : given) named.insert(picture.path);
    report("%s refused, of %s given; %s not written\n", plural(refused.size(), "picture", "pictures").c_str(),
           grouped(named.size()).c_str(), shown_name(output).c_str());
    return 1;
}

std::string image_written_text(const image_job& job) {
    const std::vector<std::string> files = image_files(job.layout);
    // The sheet first, then its files.
    std::string text = shown_name(files.back());
    // Runs over all but the last file, which is already named. For t1.bin, t2.bin and new.cue it
    // gives "new.cue, t1.bin and t2.bin"; a single file skips the loop.
    for (size_t i = 0; i + 1 < files.size(); ++i)
        text += (i + 2 == files.size() ? " and " : ", ") + shown_name(files[i]);
    return text + " written: CG.KWZ " + (job.plan.place == archive_place::moved ? "moved to" : "kept at") + " sector " +
           grouped(job.plan.archive_first);
}

std::vector<std::string> image_notes(const image_job& job, bool archive_changed) {
    std::vector<std::string> notes;
    for (const std::string& path : job.layout.left_out)
        notes.push_back(shown_name(path) + ": its subchannel data is left out, as a CUE sheet's BIN files hold none");
    // disc_sectors is a count while the constant is a sector number counted from 0, hence the + 1:
    // a disc that ends exactly on that sector gets no note.
    if (job.disc_sectors > LAST_SECTOR_OF_80_MINUTES + 1)
        notes.push_back(shown_name(job.output) + ": it plays " + address_of(job.disc_sectors) +
                        ", longer than an 80-minute CD holds (79:59:74)");
    // Both conditions are needed, as tags over an unchanged archive are not put out of date by it.
    if (job.hybrid.md5_tags && archive_changed)
        notes.push_back(shown_name(job.output) + ": the original's xorriso MD5 checksum tags no longer match its CG.KWZ "
                        "(xorriso -md5 on -check_md5 would report it); master it again with xorriso to make new ones");
    return notes;
}
