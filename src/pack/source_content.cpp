/*
 * Copies a source to a sink through one reused chunk, advancing by what each read returned, so a
 * short read continues from where it stopped.
 */
#include "pack/source_content.h"

#include <algorithm>

bool source_content::write(file_sink& sink) {
    constexpr uint32_t CHUNK = 1 << 20;
    std::vector<uint8_t> chunk(CHUNK);
    for (uint64_t at = 0; at < source_.length();) {
        const int64_t got = source_.read(at, chunk.data(), uint32_t(std::min<uint64_t>(CHUNK, source_.length() - at)));
        if (got <= 0) return false;
        if (!sink.put(chunk.data(), size_t(got))) return false;
        at += uint64_t(got);
    }
    return true;
}
