#include "bitmap/output_name.h"

namespace {

// One hexadecimal digit the way the format's names spell it: '0'-'9', then 'A'-'F'.
char entry_code_digit(int value) {
    char digit = char(value + '0');
    return digit > '9' ? char(digit + 7) : digit;
}

void append_file_name(std::string& name, const output_naming& naming, int n, int frame,
                      const char* extension = nullptr) {
    name.append(FILE_NAME_PREFIX);
    name.push_back(entry_code_digit(n >> 8));
    name.push_back(entry_code_digit((n >> 4) & 15));
    name.push_back(entry_code_digit(n & 15));
    if (frame > 0) {
        name.push_back('_');
        name.push_back(entry_code_digit((frame >> 4) & 15));
        name.push_back(entry_code_digit(frame & 15));
    }
    name.append(extension ? extension : naming.png ? ".PNG" : ".BMP");
}

}  // namespace

void build_output_name(std::string& name, const output_naming& naming, int n, int frame) {
    name.assign(naming.directory);
    append_file_name(name, naming, n, frame);
}

void build_file_name(std::string& name, const output_naming& naming, int n, int frame) {
    name.clear();
    append_file_name(name, naming, n, frame);
}

void build_animation_name(std::string& name, const output_naming& naming, int n, bool with_directory) {
    if (with_directory)
        name.assign(naming.directory);
    else
        name.clear();
    append_file_name(name, naming, n, 0, "_ANIM.PNG");
}

namespace {

char upper_case(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

int digit_value(char c) {
    c = upper_case(c);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool same_ignoring_case(const std::string& text, size_t at, const char* wanted) {
    for (size_t i = 0; wanted[i]; ++i)
        if (at + i >= text.size() || upper_case(text[at + i]) != upper_case(wanted[i])) return false;
    return true;
}

// The number of `digits` hexadecimal digits at `at`, or -1.
int hex_at(const std::string& text, size_t at, size_t digits) {
    int value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int digit = at + i < text.size() ? digit_value(text[at + i]) : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

bool read_picture_name(const std::string& file_name, picture_name& out) {
    out = picture_name();
    const size_t prefix = std::string(FILE_NAME_PREFIX).size();
    if (!same_ignoring_case(file_name, 0, FILE_NAME_PREFIX) || (out.entry = hex_at(file_name, prefix, 3)) < 0) return false;
    size_t at = prefix + 3;
    if (at < file_name.size() && file_name[at] == '_') {
        out.animation = same_ignoring_case(file_name, at + 1, "ANIM");
        out.frame = out.animation ? 0 : hex_at(file_name, at + 1, 2);
        if (out.frame < 0) return false;
        at += out.animation ? 5 : 3;
    }
    if (file_name.size() != at + 4) return false;
    return same_ignoring_case(file_name, at, ".PNG") || (!out.animation && same_ignoring_case(file_name, at, ".BMP"));
}
