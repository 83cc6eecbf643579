// An argument that begins with '-' is an option wherever it stands, and "--" ends the
// options; the first other argument names the drive. Options that take an argument
// take it in the GNU forms: -o DIR, -oDIR, --output DIR, --output=DIR.
#include "run/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <utility>

#include "platform/report.h"
#include "cli/option_value.h"

const char* const HELP_TEXT =
    "Usage: tivoka [OPTION]... DRIVE\n"
    "Writes every picture of the archive CG.KWZ on DRIVE as a BMP file.\n"
    "DRIVE is a drive letter (D, D: or D:\\...), or the path of a directory, a disc image\n"
    "(ISO, BIN/CUE, MDS/MDF, CCD/IMG, NRG, CHD) or a CD drive.\n"
    "  -o, --output=DIR  write the pictures into DIR, created when missing\n"
    "      --png         write PNG files instead of BMP files\n"
    "      --list        list what each entry holds instead of writing pictures\n"
    "      --frames      also write the other frames of the sheets and portraits\n"
    "      --gallery     also write index.html, a page that shows every picture\n"
    "      --animate     also write each sheet's and portrait's frames as an animated PNG\n"
    "      --delay=MS    the animations' frames last MS milliseconds (default 150)\n"
    "  -j, --jobs=N      encode PNG files on N cores (default: those to be had, at most 8)\n"
    "  -q, --quiet       no countdown and no completion line; problems are still said\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n";

namespace {

options_result bad(const char* what, const char* option) {
    report("%s '%s'; try 'tivoka --help'\n", what, option);
    return options_result::bad;
}

}  // namespace

namespace {

// The option of a value at argv[i], taken into `options`: run (taken, or no such
// option: `known` false), or bad, said.
options_result take_valued(int argc, char** argv, int& i, run_options& options, bool& known) {
    const char* argument = argv[i];
    const char* value = nullptr;
    known = true;
    if (option_with_value(argc, argv, i, "-j", "--jobs", value)) {
        if (!value) return bad("a number of jobs must follow", argument);
        if (!whole_number(value, 1, 64, options.jobs)) return bad("the jobs are a whole number from 1 to 64, not", value);
    } else if (option_with_value(argc, argv, i, nullptr, "--delay", value)) {
        if (!value) return bad("a number of milliseconds must follow", argument);
        if (!whole_number(value, 1, 65535, options.delay_ms))
            return bad("the delay is a whole number of milliseconds from 1 to 65535, not", value);
    } else if (option_with_value(argc, argv, i, "-o", "--output", value)) {
        if (!value) return bad("a directory must follow", argument);
        if (*value == '\0') return bad("an empty directory name follows", argument[1] == '-' ? "--output" : "-o");
        options.output_directory = value;
        options.has_output_directory = true;
    } else {
        known = false;
    }
    return options_result::run;
}

}  // namespace

options_result parse_options(int argc, char** argv, run_options& options) {
    bool options_ended = false;
    const std::pair<const char*, bool run_options::*> flags[] = {
        {"--png", &run_options::png},       {"--list", &run_options::list}, {"--frames", &run_options::frames},
        {"--gallery", &run_options::gallery}, {"-q", &run_options::quiet},  {"--quiet", &run_options::quiet},
        {"--animate", &run_options::animate},
    };
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (options_ended || argument[0] != '-') {
            if (options.has_drive) {
                options.extra.push_back(argument);
            } else {
                options.drive = argument;
                options.has_drive = true;
            }
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            options_ended = true;
            continue;
        }
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) return options_result::help;
        if (std::strcmp(argument, "--version") == 0) return options_result::version;
        bool flag = false;
        for (const auto& [name, field] : flags)
            if (std::strcmp(argument, name) == 0) flag = options.*field = true;
        if (flag) continue;
        bool known = false;
        if (const options_result taken = take_valued(argc, argv, i, options, known); taken != options_result::run)
            return taken;
        if (!known) return bad("unknown option", argument);
    }
    return options_result::run;
}
