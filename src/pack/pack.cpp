#include "pack/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/container.h"
#include "archive/patched_archive.h"
#include "archive/standard_record.h"
#include "archive/walk.h"
#include "big_endian.h"
#include "bitmap/output_name.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/report.h"
#include "pack/edit.h"
#include "pack/edits.h"
#include "pack/image.h"
#include "pack/inputs.h"
#include "pack/options.h"
#include "cli/messages.h"
#include "pack/proof.h"
#include "pack/text.h"
#include "pack/source_content.h"
#include "pack/watched_source.h"

namespace {

constexpr size_t ENTRIES_NAMED = 8;  // in a line that names changed entries

[[noreturn]] void out_of_memory() {
    std::fputs("tivoka-pack: not enough memory\n", stderr);
    std::exit(1);
}

// The original with each changed entry's record appended and its index entry pointed at
// it. Entries of size 0 after it, which decode the record buffer again, are pointed at
// the record they repeated, so that they still show what they showed.
bool make_new_archive(const std::vector<const entry_edit*>& edit_of, const uint8_t* index, patched_archive& made) {
    for (int n = 0; n < ENTRY_COUNT; ++n) {
        const entry_edit* edit = edit_of[size_t(n)];
        if (!edit || edit->record.empty()) continue;
        if (!made.append(n, edit->record)) {
            report("the new archive would be larger than an archive's 32-bit offsets reach\n");
            return false;
        }
        const int repeated = entry_whose_record_is_shown(index, n);
        if (repeated < 0) continue;
        const index_entry old = entry_in(index, repeated);
        for (int m = n + 1; m < ENTRY_COUNT && repeats_the_record_before(entry_in(index, m)); ++m) {
            if (edit_of[size_t(m)] && !edit_of[size_t(m)]->record.empty()) break;
            put_entry_in(made.index_table(), m, old);
        }
    }
    return true;
}

std::string names_of(const std::vector<int>& entries) {
    std::string text;
    for (size_t i = 0; i < entries.size() && i < ENTRIES_NAMED; ++i) text += (i ? ", " : "") + entry_name(entries[i]);
    if (entries.size() > ENTRIES_NAMED) text += " and " + std::to_string(entries.size() - ENTRIES_NAMED) + " more";
    return text;
}

// Says each difference the proof found: of an edited entry, in its picture's name; of
// any other, in the name of the edit before it, which changed what it inherits.
void say_differences(const std::vector<proof_difference>& differences, const std::vector<entry_edit>& edits) {
    std::vector<std::vector<int>> changed_after(edits.size());
    std::vector<std::string> first_what(edits.size());
    for (const proof_difference& d : differences) {
        if (d.entry < 0) {
            report("%s\n", d.what.c_str());
            continue;
        }
        const auto edit = std::find_if(edits.begin(), edits.end(), [&](const entry_edit& e) { return e.entry == d.entry; });
        if (d.edited && edit != edits.end()) {
            report("%s: the new record would not decode to this picture: %s\n", edit->file.c_str(), d.what.c_str());
            continue;
        }
        size_t before = edits.size();
        for (size_t i = 0; i < edits.size(); ++i)
            if (edits[i].changed && edits[i].entry < d.entry) before = i;
        if (before == edits.size()) {
            report("the new archive would change %s: %s\n", entry_name(d.entry).c_str(), d.what.c_str());
            continue;
        }
        if (changed_after[before].empty()) first_what[before] = entry_name(d.entry) + ": " + d.what;
        changed_after[before].push_back(d.entry);
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        if (changed_after[i].empty()) continue;
        report("%s: %s would change what later entries show: %s (%s)\n", edits[i].file.c_str(),
               edits[i].palette_changed ? "its palette" : "its new record", names_of(changed_after[i]).c_str(),
               first_what[i].c_str());
    }
}

// The summary of a run that refuses pictures: nothing is written.
int refused_run(const refused_pictures& refused, size_t given, const std::string& output) {
    const std::string taken = std::to_string(given > refused.size() ? given - refused.size() : 0);
    report("%s refused, %s taken; %s not written\n", plural(refused.size(), "picture", "pictures").c_str(),
           taken.c_str(), output.c_str());
    return 1;
}

int pack(const pack_options& options) {
    std::vector<given_picture> given;
    refused_pictures refused;
    if (!gather_pictures(options.pictures, given, refused)) return refused_run(refused, given.size(), options.output);
    opened_archive archive;
    if (!open_original(options.original, archive)) return 1;
    image_job image;
    image.form = form_of_output(options.output);
    image.output = options.output;
    image.files = {options.output};
    if (image.form != output_form::archive && !prepare_image(archive, options.original, image)) return 1;
    for (const std::string& file : image.files) {
        // "-o new.cue names" or "-o new.cue: its BIN file new.bin names"
        const std::string what = "-o " + options.output + (file == options.output ? "" : ": its file " + file);
        std::string medium_file;
        switch (part_of_the_original(file, options.original, archive, medium_file)) {
        case original_part::archive:
            report("%s names the original archive, which is never written\n", what.c_str());
            return 1;
        case original_part::medium_file:
            report("%s names %s, a file of the original's disc image, which is never written\n", what.c_str(),
                   medium_file.c_str());
            return 1;
        case original_part::none: break;
        }
    }
    if (!prepare_output(options.output) || !original_is_whole(archive)) return 1;
    watched_source original(*archive.source);
    auto unreadable = [&] {
        report("%s cannot be read: %s\n", original.name(), read_failure_text(original.failure()).c_str());
        return 1;
    };

    std::vector<entry_edit> edits;
    std::vector<uint8_t> head(ARCHIVE_HEADER_LENGTH + INDEX_TABLE_SIZE);
    if (!make_edits(original, given, options.nearest, edits, refused)) {
        if (original.failed()) return unreadable();
        return refused.empty() ? 1 : refused_run(refused, given.size(), options.output);
    }
    if (original.failed() || original.read(0, head.data(), uint32_t(head.size())) != int64_t(head.size()))
        return unreadable();
    std::vector<const entry_edit*> edit_of(ENTRY_COUNT, nullptr);
    for (const entry_edit& edit : edits) edit_of[size_t(edit.entry)] = &edit;
    patched_archive made(original, head.data(), options.output.c_str());
    if (!make_new_archive(edit_of, head.data() + ARCHIVE_HEADER_LENGTH, made)) return 1;

    // Unchanged, the new archive is the original byte for byte, and decodes as it does.
    std::vector<proof_difference> differences;
    if (made.changed() && !prove_new_archive(original, made, edit_of, differences)) {
        if (original.failed()) return unreadable();
        say_differences(differences, edits);
        report("%s not written: it would not decode as it should\n", options.output.c_str());
        return 1;
    }
    staged_files staged;
    source_content content(made);
    if (!staged.open(options.output)) {
        report("%s not written: %s\n", options.output.c_str(), system_error_text(staged.error()));
        return 1;
    }
    if (image.form == output_form::archive) {
        const stage_result written = staged.write(options.output, content);
        if (written == stage_result::content_failed) return unreadable();
        if (written != stage_result::written) {
            report("%s not written: %s\n", options.output.c_str(), system_error_text(staged.error()));
            return 1;
        }
    } else if (!write_image(archive, made, image, staged)) {
        return 1;
    }
    if (!staged.publish()) {
        report("%s not written: %s\n", options.output.c_str(), system_error_text(staged.error()));
        return 1;
    }
    size_t replaced = 0, unchanged = 0;
    for (const entry_edit& edit : edits) {
        if (!edit.given) continue;
        for (const std::string& line : edit.said) std::printf("tivoka-pack: %s: %s\n", edit.file.c_str(), line.c_str());
        (edit.changed ? replaced : unchanged) += edit.pictures;
        if (!edit.changed) continue;
        for (const std::string& note : edit.notes) std::printf("tivoka-pack: %s: %s\n", edit.file.c_str(), note.c_str());
        std::printf("tivoka-pack: %s replaced by %s (%s)\n", entry_name(edit.entry).c_str(), edit.file.c_str(),
                    edit.description.c_str());
    }
    if (image.form == output_form::archive)
        std::printf("tivoka-pack: %zu pictures replaced, %zu unchanged; %s %llu bytes\n", replaced, unchanged,
                    options.output.c_str(), static_cast<unsigned long long>(made.length()));
    for (const std::string& line : image.said) std::printf("tivoka-pack: %s\n", line.c_str());
    if (image.form != output_form::archive)
        std::printf("tivoka-pack: %s, %s replaced\n", image_written_text(image).c_str(),
                    plural(replaced, "picture", "pictures").c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int run_pack(int argc, char** argv) {
    set_program_name("tivoka-pack");
    pack_options options;
    switch (parse_pack_options(argc, argv, options)) {
    case pack_options_result::help: std::fputs(PACK_HELP_TEXT, stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case pack_options_result::version:
        std::fputs("tivoka-pack " TIVOKA_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case pack_options_result::bad: return 1;
    case pack_options_result::run: break;
    }
    std::set_new_handler(out_of_memory);
    install_interrupt_cleanup();
    return pack(options);
}
