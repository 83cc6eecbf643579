#include "platform/output_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/input_file.h"

bool file_sink::copy_from(const input_file& file, uint64_t offset, uint64_t length, unsigned long* read_error) {
    constexpr uint64_t CHUNK = uint64_t(1) << 20;
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(CHUNK, length)));
    for (uint64_t done = 0; done < length;) {
        const uint64_t piece = std::min(CHUNK, length - done);
        unsigned long error = 0;
        if (read_at(file, offset + done, chunk.data(), piece, &error) != int64_t(piece)) {
            *read_error = error;
            return false;
        }
        if (!put(chunk.data(), size_t(piece))) return false;
        done += piece;
    }
    return true;
}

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
