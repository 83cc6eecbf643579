/*
 * Reads tivoka-pack's command line into pack_options in one pass and says what to do next. Options
 * and paths may be mixed; the first path is the original and later ones are pictures. The first
 * mistake ends the parse with one line, and what is missing is checked after the loop.
 */
#include "pack/options.h"

#include <cstdio>
#include <cstring>

#include "cli/option_value.h"
#include "platform/report.h"

// The options listed here must be kept in step with those parse_pack_options accepts.
const char* const PACK_HELP_TEXT =
    "Usage: tivoka-pack -o NEW ORIGINAL PICTURE...\n"
    "Makes NEW, the archive ORIGINAL with the given pictures in place of their entries'.\n"
    "ORIGINAL is the archive CG.KWZ, or a medium as tivoka takes it: a drive letter, or\n"
    "the path of a directory, a disc image or a CD drive. Each PICTURE is a BMP or PNG\n"
    "file named as tivoka names it (CGKWZ0AB.BMP), or a folder of such files. NEW is\n"
    "written only when every entry of it is proven to decode as it should. NEW.iso is\n"
    "the original disc as an ISO image with the new archive on it, NEW.cue as a CUE\n"
    "sheet and its BIN files.\n"
    "  -o, --output=NEW  the new archive or image; never the original\n"
    "      --nearest     a colour an entry's palette does not have takes its nearest\n"
    "                    colour there (without it, such a picture is refused)\n"
    "  -j, --jobs=N      read the pictures on N cores (default: those to be had, at\n"
    "                    most 8); what is written and said is the same for every N\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n";

namespace {

// `argument` may be empty, which also drops the space before it, but it must not be null.
pack_options_result bad(const char* what, const char* argument) {
    report("%s%s%s; try 'tivoka-pack --help'\n", what, *argument ? " " : "", argument);
    return pack_options_result::bad;
}

}  // namespace

pack_options_result parse_pack_options(int argc, char** argv, pack_options& options) {
    bool options_ended = false, has_original = false, has_output = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A lone "-" counts as a path. After "--" so does anything else, even a second "--", so a
        // file whose name starts with a dash can be given.
        if (options_ended || argument[0] != '-' || argument[1] == '\0') {
            if (has_original)
                options.pictures.push_back(argument);
            else
                options.original = argument;
            has_original = true;
        } else if (std::strcmp(argument, "--") == 0) {
            options_ended = true;
        } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            // Returns at once, so "--help" works with no paths given, but a bad option before it
            // is reported instead.
            return pack_options_result::help;
        } else if (std::strcmp(argument, "--version") == 0) {
            return pack_options_result::version;
        } else if (std::strcmp(argument, "--nearest") == 0) {
            options.nearest = true;
        } else if (const char* jobs = nullptr; option_with_value(argc, argv, i, "-j", "--jobs", jobs)) {
            if (!jobs) return bad("a number of jobs must follow", argument);
            // A repeated -j is allowed, and the last number holds.
            if (!whole_number(jobs, 1, 64, options.jobs)) return bad("the jobs are a whole number from 1 to 64, not", jobs);
        } else if (const char* value = nullptr; option_with_value(argc, argv, i, "-o", "--output", value)) {
            // Catches both a missing value and the empty one of "--output="; the message names the
            // option without its "=".
            if (!value || !*value) return bad("the new archive's path must follow", argument[1] == '-' ? "--output" : "-o");
            if (has_output) return bad("only one new archive is made; -o is given twice", "");
            options.output = value;
            has_output = true;
        } else {
            return bad("unknown option", argument);
        }
    }
    // With several things missing, only the first in this order is told.
    if (!has_output) return bad("no new archive named: give it with -o NEW", "");
    if (!has_original) return bad("no original archive given", "");
    if (options.pictures.empty()) return bad("no picture given", "");
    return pack_options_result::run;
}
