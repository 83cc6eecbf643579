#include <cstdio>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_file.h"
#include "bitmap/picture.h"
#include "extraction_state.h"
#include "platform/platform.h"

namespace {

// Prefix, three digits, a frame's "_FF" and the extension, with room to spare.
constexpr size_t LONGEST_FILE_NAME = 64;

// One hexadecimal digit the way the format's names spell it: '0'-'9', then 'A'-'F'.
char entry_code_digit(int value) {
    char digit = char(value + '0');
    return digit > '9' ? char(digit + 7) : digit;
}

// The bare file name: the files' directory is the same for every entry.
const char* bare_output_name(const char* prefix, int n) {
    build_output_name(prefix, n);
    return extraction.output_name.c_str() + extraction.output_directory.size();
}

// When listing, what is said of an entry goes to its note, after what was said before.
void add_note(const char* text) {
    char* note = extraction.entry.note;
    const size_t used = std::strlen(note);
    std::snprintf(note + used, sizeof extraction.entry.note - used, "%s%s", used ? "; " : "", text);
}

}  // namespace

bool configure_output(const std::string& directory, bool png, bool listing) {
    extraction.output_directory = directory;
    extraction.png_files = png;
    extraction.listing = listing;
    extraction.output_name.reserve(directory.size() + LONGEST_FILE_NAME);
    reserve_output_names(directory.size() + LONGEST_FILE_NAME);
    return !png || listing || prepare_png_encoder();
}

void build_output_name(const char* prefix, int n, int frame) {
    std::string& name = extraction.output_name;
    name.assign(extraction.output_directory);
    name.append(prefix);
    name.push_back(entry_code_digit(n >> 8));
    name.push_back(entry_code_digit((n >> 4) & 15));
    name.push_back(entry_code_digit(n & 15));
    if (frame > 0) {
        name.push_back('_');
        name.push_back(entry_code_digit((frame >> 4) & 15));
        name.push_back(entry_code_digit(frame & 15));
    }
    name.append(extraction.png_files ? ".PNG" : ".BMP");
}

void report_skipped(const char* prefix, int n, const char* reason) {
    if (extraction.listing) return add_note(reason);
    std::fprintf(stderr, "tivoka: %s not written: %s\n", bare_output_name(prefix, n), reason);
}

void report_problem(const char* prefix, int n, const char* problem) {
    if (extraction.listing) return add_note(problem);
    std::fprintf(stderr, "tivoka: %s: %s\n", bare_output_name(prefix, n), problem);
}
