// An argument that begins with '-' is an option wherever it stands, and "--" ends the
// options; the first other argument names the drive. Options that take an argument
// take it in the GNU forms: -o DIR, -oDIR, --output DIR, --output=DIR.
#include "run/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const HELP_TEXT =
    "Usage: tivoka [OPTION]... DRIVE\n"
    "Writes every picture of the archive CG.KWZ on DRIVE as a BMP file.\n"
    "DRIVE is a drive letter (D, D: or D:\\...), or the path of a directory, a disc image\n"
    "(ISO, BIN/CUE, MDS/MDF, CCD/IMG, NRG) or a CD drive.\n"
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
    std::fprintf(stderr, "tivoka: %s '%s'; try 'tivoka --help'\n", what, option);
    return options_result::bad;
}

// A whole number from `low` to `high`, written in decimal digits alone.
bool whole_number(const char* text, long low, long high, unsigned& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value < low || value > high) return false;
    out = unsigned(value);
    return true;
}

}  // namespace

options_result parse_options(int argc, char** argv, run_options& options) {
    bool options_ended = false;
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
        } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            return options_result::help;
        } else if (std::strcmp(argument, "--version") == 0) {
            return options_result::version;
        } else if (std::strcmp(argument, "--png") == 0) {
            options.png = true;
        } else if (std::strcmp(argument, "--list") == 0) {
            options.list = true;
        } else if (std::strcmp(argument, "--frames") == 0) {
            options.frames = true;
        } else if (std::strcmp(argument, "--gallery") == 0) {
            options.gallery = true;
        } else if (std::strcmp(argument, "-q") == 0 || std::strcmp(argument, "--quiet") == 0) {
            options.quiet = true;
        } else if (std::strncmp(argument, "-j", 2) == 0 ||
                   (std::strncmp(argument, "--jobs", 6) == 0 && (argument[6] == '\0' || argument[6] == '='))) {
            const bool long_form = argument[1] == '-';
            const char* value = long_form ? (argument[6] == '=' ? argument + 7 : nullptr) : (argument[2] ? argument + 2 : nullptr);
            if (!value) value = i + 1 < argc ? argv[++i] : nullptr;
            if (!value) return bad("a number of jobs must follow", argument);
            if (!whole_number(value, 1, 64, options.jobs)) return bad("the jobs are a whole number from 1 to 64, not", value);
        } else if (std::strcmp(argument, "--animate") == 0) {
            options.animate = true;
        } else if (std::strncmp(argument, "--delay", 7) == 0 && (argument[7] == '\0' || argument[7] == '=')) {
            const char* value = argument[7] == '=' ? argument + 8 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return bad("a number of milliseconds must follow", argument);
            if (!whole_number(value, 1, 65535, options.delay_ms))
                return bad("the delay is a whole number of milliseconds from 1 to 65535, not", value);
        } else if (std::strncmp(argument, "-o", 2) == 0 || std::strncmp(argument, "--output", 8) == 0) {
            const bool long_form = argument[1] == '-';
            const char* value = nullptr;
            if (!long_form && argument[2] != '\0') {
                value = argument + 2;
            } else if (long_form && argument[8] == '=') {
                value = argument + 9;
            } else if (long_form && argument[8] != '\0') {
                return bad("unknown option", argument);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return bad("a directory must follow", argument);
            }
            if (*value == '\0') return bad("an empty directory name follows", long_form ? "--output" : "-o");
            options.output_directory = value;
            options.has_output_directory = true;
        } else {
            return bad("unknown option", argument);
        }
    }
    return options_result::run;
}
