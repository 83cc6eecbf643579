#include "run/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "disc/read/drive_lookup.h"
#include "disc/read/medium_file.h"
#include "platform/executable_path.h"
#include "platform/output_directory.h"
#include "platform/output_file.h"
#include "platform/processors.h"
#include "platform/report.h"
#include "cli/messages.h"
#include "cli/option_value.h"
#include "run/memory_end.h"
#include "run/options.h"
#include "run/pass.h"

namespace {

// "Not enough memory." in Shift-JIS (code page 932).
const char OUT_OF_MEMORY_MESSAGE[] =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\n";

int out_of_memory() { return say_no_memory(OUT_OF_MEMORY_MESSAGE); }

// The names and paths the tool builds before the pass may find no memory either; that
// ends the run as a failed buffer does.
[[noreturn]] void out_of_memory_and_end() { end_for_want_of_memory(OUT_OF_MEMORY_MESSAGE); }

constexpr int CARRY_ON = -1;

// What a run was asked for that it is not: help, the version, a bad option, no drive.
// The exit status when the command line asks for no extraction, else CARRY_ON.
int answer_command_line(int argc, char** argv, run_options& options) {
    // With no argument at all, the tool says what it always said.
    if (argc < 2) {
        std::fputs("tivoka <CD-DRIVE>\n", stdout);
        return 1;
    }
    switch (parse_options(argc, argv, options)) {
    case options_result::help:
        std::fputs(HELP_TEXT, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case options_result::version:
        std::fputs("tivoka " TIVOKA_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case options_result::bad: return 1;
    case options_result::run: break;
    }
    if (!options.has_drive) {
        std::fputs("tivoka <CD-DRIVE>\n", stdout);
        std::fflush(stdout);
        report("no drive given; try 'tivoka --help'\n");
        return 1;
    }
    for (const std::string& extra : options.extra)
        report("%s ignored: only the first argument names the drive\n", extra.c_str());
    // A listing writes nothing: no frames, no gallery.
    for (const auto& [given, name] : {std::pair<bool, const char*>{options.frames, "--frames"},
                                      {options.gallery, "--gallery"}, {options.animate, "--animate"}})
        if (options.list && given) report("%s ignored: --list writes no pictures\n", name);
    return CARRY_ON;
}

// Where the files go: the -o directory, made when missing; else, where paths have drive
// letters, the executable's directory; else the current directory, as for a path with
// no directory part. False, with a line, when the -o directory cannot be made.
bool output_directory_for(const run_options& options, std::string& directory) {
    std::string executable, problem;
    if (options.has_output_directory && !options.list) {
        if (make_output_directory(options.output_directory, directory, problem)) return true;
        report("%s\n", problem.c_str());
        return false;
    }
    if (drive_form_executable_path(executable)) directory = output_directory_of(executable);
    return true;
}

// A path names the medium itself; otherwise only the first character of the argument
// names the drive.
bool open_archive(const std::string& drive, pass_state& state, opened_archive& archive) {
    if (!open_named_archive(drive, state.archive_path, archive)) return false;
    state.archive = archive.source;
    // An image cut short (a download or a copy broken off) is said once, before the
    // entries it leaves out.
    if (archive.source->present() < archive.source->length()) {
        report("%s: %s\n", archive.disc.track.files[0].c_str(),
               image_cut_text(sectors_held(archive.disc.track), archive.disc.last_sector()).c_str());
        state.tally.had_problem = true;
    }
    return true;
}

}  // namespace

std::string output_directory_of(const std::string& executable) {
    size_t cut = executable.find_last_of(":\\");
    return cut == std::string::npos ? std::string() : executable.substr(0, cut + 1);
}

int run_extraction(int argc, char** argv) {
    run_options options;
    if (const int status = answer_command_line(argc, argv, options); status != CARRY_ON) return status;
    std::set_new_handler(out_of_memory_and_end);
    install_interrupt_cleanup();

    pass_settings settings;
    if (!output_directory_for(options, settings.naming.directory)) return 1;
    settings.naming.png = options.png;
    settings.listing = options.list;
    settings.frames = options.frames && !options.list;
    settings.gallery = options.gallery && !options.list;
    settings.quiet = options.quiet;
    settings.animate = options.animate && !options.list;
    settings.delay_ms = options.delay_ms;
    settings.jobs = options.jobs ? options.jobs : default_jobs();
    pass_state state;
    if (!begin_pass(state, settings)) return out_of_memory();

    opened_archive archive;
    if (!open_archive(options.drive, state, archive)) {
        std::printf("file open error![%s]\n", state.archive_path.c_str());
        return 1;
    }
    const pass_result extracted = extract_all(state);
    // A CHD's damaged hunks, which the entries they hold left out name only by sector.
    for (const std::string& damage : damage_of(archive.disc.track.image_file))
        report("%s: %s\n", archive.disc.track.files[0].c_str(), damage.c_str());
    const int status = end_pass(state, extracted);
    close_archive(archive);
    return status;
}
