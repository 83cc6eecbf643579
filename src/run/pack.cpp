#include "run/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/container.h"
#include "archive/standard_record.h"
#include "archive/walk.h"
#include "big_endian.h"
#include "bitmap/output_name.h"
#include "disc/memory_source.h"
#include "platform/output_file.h"
#include "platform/report.h"
#include "run/pack_edit.h"
#include "run/pack_edits.h"
#include "run/pack_inputs.h"
#include "run/pack_options.h"
#include "run/messages.h"
#include "run/pack_proof.h"
#include "run/pack_text.h"

namespace {

constexpr size_t ENTRIES_NAMED = 8;  // in a line that names changed entries

[[noreturn]] void out_of_memory() {
    std::fputs("tivoka-pack: not enough memory\n", stderr);
    std::exit(1);
}

// The original with each changed entry's record appended and its index entry pointed at
// it. Entries of size 0 after it, which decode the record buffer again, are pointed at
// the record they repeated, so that they still show what they showed.
bool make_new_archive(const std::vector<uint8_t>& original, const std::vector<const entry_edit*>& edit_of,
                      std::vector<uint8_t>& made) {
    const uint8_t* index = original.data() + ARCHIVE_HEADER_LENGTH;
    made = original;
    for (int n = 0; n < ENTRY_COUNT; ++n) {
        const entry_edit* edit = edit_of[size_t(n)];
        if (!edit || edit->record.empty()) continue;
        if (made.size() + edit->record.size() > LARGEST_ARCHIVE) {
            report("the new archive would be larger than an archive's 32-bit offsets reach\n");
            return false;
        }
        put_entry_in(made.data() + ARCHIVE_HEADER_LENGTH, n, {uint32_t(made.size()), uint32_t(edit->record.size())});
        made.insert(made.end(), edit->record.begin(), edit->record.end());
        const int repeated = entry_whose_record_is_shown(index, n);
        if (repeated < 0) continue;
        const index_entry old = entry_in(index, repeated);
        for (int m = n + 1; m < ENTRY_COUNT && repeats_the_record_before(entry_in(index, m)); ++m) {
            if (edit_of[size_t(m)] && !edit_of[size_t(m)]->record.empty()) break;
            put_entry_in(made.data() + ARCHIVE_HEADER_LENGTH, m, old);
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
    report("%s refused, %zu taken; %s not written\n", plural(refused.size(), "picture", "pictures").c_str(),
           given > refused.size() ? given - refused.size() : 0, output.c_str());
    return 1;
}

int pack(const pack_options& options) {
    std::vector<given_picture> given;
    refused_pictures refused;
    if (!gather_pictures(options.pictures, given, refused)) return refused_run(refused, given.size(), options.output);
    opened_archive archive;
    if (!open_original(options.original, archive)) return 1;
    std::string medium_file;
    switch (part_of_the_original(options.output, options.original, archive, medium_file)) {
    case original_part::archive:
        report("-o %s names the original archive, which is never written\n", options.output.c_str());
        return 1;
    case original_part::medium_file:
        report("-o %s names %s, a file of the original's disc image, which is never written\n", options.output.c_str(),
               medium_file.c_str());
        return 1;
    case original_part::none: break;
    }
    if (!prepare_output(options.output)) return 1;
    std::vector<uint8_t> original;
    const bool read = read_original(archive, original);
    const std::string original_name = archive.source->name();
    close_archive(archive);
    if (!read) return 1;
    memory_source original_source(original.data(), original.size(), original_name);

    std::vector<entry_edit> edits;
    if (!make_edits(original_source, original, given, options.nearest, edits, refused)) {
        return refused.empty() ? 1 : refused_run(refused, given.size(), options.output);
    }
    std::vector<const entry_edit*> edit_of(ENTRY_COUNT, nullptr);
    for (const entry_edit& edit : edits) edit_of[size_t(edit.entry)] = &edit;
    std::vector<uint8_t> made;
    if (!make_new_archive(original, edit_of, made)) return 1;

    memory_source made_source(made.data(), made.size(), options.output);
    std::vector<proof_difference> differences;
    if (!prove_new_archive(original_source, made_source, edit_of, differences)) {
        say_differences(differences, edits);
        report("%s not written: it would not decode as it should\n", options.output.c_str());
        return 1;
    }
    publisher out;
    reserve_output_names(out, options.output.size() + LONGEST_FILE_NAME);
    if (publish_file(out, options.output, made.data(), made.size()) != publish_result::published) {
        report("%s not written: %s\n", options.output.c_str(), publish_failure_reason(out));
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
    std::printf("tivoka-pack: %zu pictures replaced, %zu unchanged; %s %llu bytes\n", replaced, unchanged,
                options.output.c_str(), static_cast<unsigned long long>(made.size()));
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
