// The command line: tivoka [OPTION]... DRIVE. Parsed in this one place; the run reads
// what it says, the decoders never see it.
#pragma once

#include <string>
#include <vector>

struct run_options {
    std::string drive;               // the first argument that is not an option
    bool has_drive = false;
    std::vector<std::string> extra;  // further arguments, which are not read
    std::string output_directory;    // -o, --output
    bool has_output_directory = false;
    bool png = false;                // --png
    bool list = false;               // --list
    bool frames = false;             // --frames
    bool gallery = false;            // --gallery
    bool quiet = false;              // -q, --quiet
    bool animate = false;            // --animate
    unsigned delay_ms = 150;         // --delay MS
    unsigned jobs = 0;               // -j N, --jobs=N; 0: the processors to be had, at most 8
};

enum class options_result {
    run,
    help,     // -h, --help
    version,  // --version
    bad,      // an unknown option or one without its argument, named on standard error
};

options_result parse_options(int argc, char** argv, run_options& options);

// The text of --help.
extern const char* const HELP_TEXT;
