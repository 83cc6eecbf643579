#include "platform/output_file.h"

#include <cstdio>

#include "platform/input_file.h"

void reserve_output_names(publisher& out, size_t longest_name) {
    out.directory_part.reserve(longest_name);
    out.temporary.reserve(longest_name + 64);
}

const char* publish_failure_reason(const publisher& out) { return system_error_text(out.last_failure); }

void next_temporary_name(publisher& out, const std::string& name, const char* separators, unsigned long process) {
    size_t cut = name.find_last_of(separators);
    cut = cut == std::string::npos ? 0 : cut + 1;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%lu-%u", process, out.temporaries_made++);
    out.temporary.assign(name, 0, cut);
    out.temporary += ".tivoka-";
    out.temporary.append(name, cut, std::string::npos);
    out.temporary += suffix;
}
