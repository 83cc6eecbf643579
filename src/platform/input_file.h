// Files of the local file system opened for reading at offsets: the archive itself, a
// disc image, a CUE sheet. Each system's version is its own file, chosen by the build.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct input_file {
    intptr_t handle = -1;  // a descriptor, or a Windows HANDLE
    uint64_t length = 0;   // the file's bytes, or a block device's
    bool is_open() const { return handle != -1; }
};

// Why a file could not be opened: the system's error number, whether the file (or a
// directory on its way) does not exist, and, for something that is neither a regular
// file nor a block device, what it is ("is a FIFO").
struct open_failure {
    unsigned long error = 0;
    bool missing = false;
    std::string kind;
};

// Opens `path` for reading, never blocking on it (a FIFO with no writer is refused at
// once), when it is a regular file or a block device.
bool open_input_file(const std::string& path, input_file& file, open_failure& failure);

// Up to `length` bytes from `offset` into `out`, looping while the system hands over
// less than asked: fewer only at the end of the file. -1 on a read error, with `*error`
// the system's error number.
int64_t read_at(const input_file& file, uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error);

// Whether `length` bytes from `offset` were read whole: false at a read error or when the
// file ends first.
inline bool read_whole(const input_file& file, uint64_t offset, uint8_t* out, uint64_t length) {
    return read_at(file, offset, out, length, nullptr) == int64_t(length);
}

void close_input_file(input_file& file);

// The names of the regular files in `directory` (with its trailing separator) that
// `wanted` takes, in the listing's order; none when it cannot be listed.
std::vector<std::string> regular_files_in(const std::string& directory,
                                          const std::function<bool(const std::string&)>& wanted);
// The names of the folders in `directory` (with its trailing separator), "." and ".."
// left out, in the listing's order.
std::vector<std::string> folders_in(const std::string& directory);

// The error of a read whose bytes the tool found damaged (a compressed image's hunk
// that does not decode, or not to its checksum), which no system gives.
constexpr unsigned long DAMAGED_DATA_ERROR = 0x7D4A6ED1;
constexpr const char* DAMAGED_DATA_TEXT = "the image's data there is damaged";

// The system's reason for an error number (errno, or Windows's GetLastError), in English
// whatever the user's language.
const char* system_error_text(unsigned long error);

// `path` with its directories and symbolic links resolved, as the system sees it; the
// path itself when it cannot be resolved.
std::string real_path(const std::string& path);

// Whether `path` names the very file that is open, through any name or link; false when
// nothing is there.
bool is_same_file(const input_file& file, const std::string& path);

// Whether `path` exists, and whether it is a directory or a regular file.
bool path_exists(const std::string& path);
// Why `path` cannot be reached: 0 when something is there, else the system's error
// number, with `missing` set when nothing is (rather than a loop of links, say).
unsigned long reach_error(const std::string& path, bool& missing);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
