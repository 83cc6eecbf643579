#include <cstdio>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_file.h"
#include "extraction_state.h"
#include "platform/platform.h"

namespace {

// Prefix, three digits and ".BMP", with room to spare.
constexpr size_t LONGEST_FILE_NAME = 64;

// One hexadecimal digit the way the format's names spell it: '0'-'9', then 'A'-'F'.
char entry_code_digit(int value) {
    char digit = char(value + '0');
    return digit > '9' ? char(digit + 7) : digit;
}

}  // namespace

void set_output_directory(const std::string& directory) {
    extraction.output_directory = directory;
    extraction.output_name.reserve(directory.size() + LONGEST_FILE_NAME);
    reserve_output_names(directory.size() + LONGEST_FILE_NAME);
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

namespace {

// The bare file name: the files' directory is the same for every entry.
const char* bare_output_name(const char* prefix, int n) {
    build_output_name(prefix, n);
    return extraction.output_name.c_str() + extraction.output_directory.size();
}

}  // namespace

void report_skipped(const char* prefix, int n, const char* reason) {
    std::fprintf(stderr, "tivoka: %s not written: %s\n", bare_output_name(prefix, n), reason);
}

void report_problem(const char* prefix, int n, const char* problem) {
    std::fprintf(stderr, "tivoka: %s: %s\n", bare_output_name(prefix, n), problem);
}
