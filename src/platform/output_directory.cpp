#include "platform/output_directory.h"

#include <cstring>

#include "platform/input_file.h"

bool make_output_directory(const std::string& directory, std::string& with_separator, std::string& problem) {
    // Each parent in turn, then the directory itself.
    for (size_t at = directory.find_first_of(PATH_SEPARATORS);; at = directory.find_first_of(PATH_SEPARATORS, at + 1)) {
        const std::string part = directory.substr(0, at);
        if (!is_root_prefix(part)) {
            if (const unsigned long error = make_one_directory(part)) {
                problem = "cannot make the output directory " + part + ": " + system_error_text(error);
                return false;
            }
        }
        if (at == std::string::npos) break;
    }
    with_separator = directory;
    const char last = with_separator.back();
    if (last == ':' && is_root_prefix(with_separator)) return true;  // "D:" takes names as it is
    if (std::strchr(PATH_SEPARATORS, last) == nullptr) with_separator += PATH_SEPARATORS[0];
    return true;
}
