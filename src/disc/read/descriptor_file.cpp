/*
 * Loads small descriptor files whole under a size cap, and turns the image names found in them
 * into paths on this system. Loading goes through one bounded read from the start of the file, and
 * a result shorter than the file's length counts as failure. Name lookup starts from the directory
 * the descriptor really lies in, after links, and falls back from the name as written to its last
 * component. Nothing here keeps state between calls, and a returned path may name a file that does
 * not exist, so the caller still has to open it.
 */
#include "disc/read/descriptor_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "disc/read/name_match.h"
#include "platform/input_file.h"
#include "platform/output_directory.h"

namespace {

// The directory of the file a path leads to, after symbolic links, with its separator.
std::string directory_of(const std::string& path) {
    const std::string real = real_path(path);
    const size_t cut = real.find_last_of(PATH_SEPARATORS);
    return cut == std::string::npos ? std::string() : real.substr(0, cut + 1);
}

// A name that starts from a root or a drive: absolute on this system or another, or
// relative to a drive's current directory ("C:game.bin").
bool starts_from_a_root(const std::string& name) {
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

// `name` in `directory`, exactly or ignoring case; empty when neither is there.
std::string found_in(const std::string& directory, const std::string& name) {
    if (path_exists(directory + name)) return directory + name;
    // An empty directory means the current one, which the search needs spelled out; the result is
    // still joined to the empty string, so "GAME.BIN" comes back without "./".
    const std::string other = find_ignoring_case(directory.empty() ? "./" : directory, name);
    return other.empty() ? std::string() : directory + other;
}

}  // namespace

std::vector<uint8_t> head_of(const input_file& file, size_t length) {
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(length, file.length)));
    const int64_t got = read_at(file, 0, head.data(), head.size(), nullptr);
    // A failed read gives an empty vector and a short one only the bytes that arrived, never the
    // zeros the buffer was made with.
    head.resize(got < 0 ? 0 : size_t(got));
    return head;
}

bool read_descriptor(const input_file& file, const char* what, std::vector<uint8_t>& bytes, std::string& reason) {
    // Checked before anything is allocated, so a huge image tried as a descriptor costs no memory;
    // `bytes` is then left as it was.
    if (file.length > LONGEST_DESCRIPTOR) {
        reason = std::string("the ") + what + " is " + std::to_string(file.length) + " bytes long, longer than any " +
                 what + " (at most " + std::to_string(LONGEST_DESCRIPTOR / 1024) + " KiB)";
        return false;
    }
    bytes = head_of(file, size_t(file.length));
    if (bytes.size() == file.length) return true;
    reason = std::string("the ") + what + " cannot be read whole";
    return false;
}

bool read_descriptor_bytes(const std::string& path, std::vector<uint8_t>& bytes, unsigned long& error) {
    input_file file;
    open_failure failure;
    if (!open_input_file(path, file, failure)) {
        error = failure.error;
        return false;
    }
    std::string unused;
    const bool read = read_descriptor(file, "CUE sheet", bytes, unused);
    close_input_file(file);
    // The file did open, so there is no system code to pass on: false with `error` 0 means too
    // long or not read whole.
    if (!read) error = 0;
    return read;
}

std::string file_beside(const std::string& descriptor, const std::string& name) {
    const std::string directory = directory_of(descriptor);
    // Sheets name files with either separator, whichever system made them.
    const size_t cut = name.find_last_of("/\\:");
    const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    // "C:\rips\game.bin", where that is not an absolute path, is not local: only "game.bin" is
    // looked for, in the descriptor's directory.
    const bool local = is_absolute_path(name) || !starts_from_a_root(name);
    const std::string as_named = is_absolute_path(name) ? name : local ? directory + name : directory + base;
    if (local && path_exists(as_named)) return as_named;
    // A name ending in a separator has no base, and looking it up would find the directory itself.
    if (base.empty()) return as_named;
    const std::string beside = found_in(directory, base);
    return beside.empty() ? as_named : beside;
}

std::string sibling_with_extension(const std::string& descriptor, const std::string& extension) {
    const size_t slash = descriptor.find_last_of(PATH_SEPARATORS);
    const size_t dot = descriptor.find_last_of('.');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only past the name's first character: "a.b/game" keeps "game", and ".mds" stays
    // whole.
    const std::string stem = descriptor.substr(name_start, dot != std::string::npos && dot > name_start ? dot - name_start
                                                                                                       : std::string::npos);
    return file_beside(descriptor, stem + extension);
}

std::string printable_name(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const uint8_t c = uint8_t(name[i]);
        // The length of the UTF-8 sequence this byte begins, 0 when it begins none.
        const size_t length = c < 0x80 ? (c >= 0x20 && c != 0x7F ? 1 : 0)
                              : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 2
                              : (c & 0xF0) == 0xE0                 ? 3
                              : (c & 0xF8) == 0xF0 && c <= 0xF4    ? 4
                                                                   : 0;
        bool valid = length > 0 && i + length <= name.size();
        for (size_t k = 1; valid && k < length; ++k) valid = (uint8_t(name[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(name, i, length);
            i += length;
            continue;
        }
        char escaped[8];
        // Four characters and the terminator fit the buffer. Only one byte is consumed, so the
        // bytes after a broken sequence are judged afresh: E9 74 gives "\xE9t".
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
        ++i;
    }
    return out;
}
