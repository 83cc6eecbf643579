// A file of a medium as the disc readers take it: a file of the local file system, or a
// CD's CHD image, read as the BIN file its tracks make (chd_image.h). Every reader of a
// track's bytes goes through these, so that a CHD is read as any BIN file is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_file.h"

class chd_image;

struct medium_file : input_file {
    std::shared_ptr<chd_image> chd;  // for a CHD: its tracks as a BIN file, `length` its bytes
};

// Whether the open file is a CHD (by its first bytes).
bool is_chd(const input_file& file);
// Reads the CHD open in `file` as its BIN file; false, with `why`, for one the tool does
// not read.
bool read_as_chd(medium_file& file, std::string& why);
// Opens `path` as open_input_file does; a CHD as its BIN file, with `refusal` set (and
// false) for one the tool does not read.
bool open_medium_bytes(const std::string& path, medium_file& file, open_failure& failure, std::string& refusal);

// What made reads of a CHD fail: each damaged hunk found, in a line (none for a file).
std::vector<std::string> damage_of(const medium_file& file);

int64_t read_at(const medium_file& file, uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error);
inline bool read_whole(const medium_file& file, uint64_t offset, uint8_t* out, uint64_t length) {
    return read_at(file, offset, out, length, nullptr) == int64_t(length);
}
void close_input_file(medium_file& file);
