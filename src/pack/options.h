// The command line of tivoka-pack: -o NEW ORIGINAL PICTURE...
#pragma once

#include <string>
#include <vector>

struct pack_options {
    std::string output;                 // -o, --output: the new archive
    std::string original;               // the first argument that is not an option
    std::vector<std::string> pictures;  // files and folders of pictures
    bool nearest = false;               // --nearest: colours not in a palette take the nearest
    unsigned jobs = 0;                  // -j, --jobs: the cores pictures are read on (0: the default)
};

enum class pack_options_result { run, help, version, bad };

// A bad command line is said on standard error.
pack_options_result parse_pack_options(int argc, char** argv, pack_options& options);

extern const char* const PACK_HELP_TEXT;
