#include "bitmap/output_name.h"

namespace {

// One hexadecimal digit the way the format's names spell it: '0'-'9', then 'A'-'F'.
char entry_code_digit(int value) {
    char digit = char(value + '0');
    return digit > '9' ? char(digit + 7) : digit;
}

void append_file_name(std::string& name, const output_naming& naming, int n, int frame,
                      const char* extension = nullptr) {
    name.append(naming.prefix);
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
