#include <cstdio>

#include "bitmap/bitmap.h"
#include "decoder_result.h"
#include "extraction_state.h"

namespace {

// One hexadecimal digit the way the format's names spell it: '0'-'9', then 'A'-'F'.
char entry_code_digit(int value) {
    char digit = char(value + '0');
    return digit > '9' ? char(digit + 7) : digit;
}

}  // namespace

void set_output_directory(const std::string& directory) {
    extraction.output_directory = directory;
    // Room for every file name of the pass, so that naming a file never allocates.
    extraction.output_name.reserve(directory.size() + 64);
}

void build_output_name(const char* prefix, int n) {
    std::string& name = extraction.output_name;
    name.assign(extraction.output_directory);
    name.append(prefix);
    name.push_back(entry_code_digit(n >> 8));
    name.push_back(entry_code_digit((n >> 4) & 15));
    name.push_back(entry_code_digit(n & 15));
    name.append(".BMP");
}

void report_skipped(const char* prefix, int n, int result) {
    build_output_name(prefix, n);
    // The bare file name: the files' directory is the same for every entry.
    const char* name = extraction.output_name.c_str() + extraction.output_directory.size();
    std::fprintf(stderr, "tivoka: %s not written: %s\n", name, skip_reason(result));
}
