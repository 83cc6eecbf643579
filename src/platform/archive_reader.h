// The open archive, as the platform layer's files share it: a file of the local file
// system, or (on Linux) a file inside a disc image. Only one archive is open at a time.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#ifndef _WIN32
#include <sys/types.h>
#endif

struct disc_archive;

struct archive_reader {
#ifdef _WIN32
    void* handle = nullptr;
#else
    int fd = -1;
    disc_archive* disc = nullptr;  // set when the archive lies inside a disc image
#endif
    uint64_t length = 0;           // the archive's size in bytes
    std::string name;              // its real path, for the messages
    char reason[256] = {};         // why the last read failed
};

// Formats the reason of a failed read into the reader, without allocating.
inline void set_read_error(archive_reader* archive, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(archive->reason, sizeof archive->reason, format, arguments);
    va_end(arguments);
}

// Opens `path` as the archive; it must be a regular file or a block device. When it
// cannot be opened, one line on standard error names it and the reason, unless it does
// not exist and `missing` is given; then `*missing` is set and nothing is printed.
archive_reader* open_checked_file(const std::string& path, bool* missing);

// The system's reason for an error number (errno, or Windows's GetLastError), in English.
const char* system_error_text(unsigned long error);

#ifndef _WIN32
// What a file that is neither a regular file nor a block device is, for the messages:
// "a directory", "a FIFO", ...
const char* kind_of(mode_t mode);

// Opens `path` for reading, never blocking on it, when it is a regular file or a block
// device, and tells its length. Otherwise -1, with `*kind` saying what it is ("is a
// FIFO"), or, when it could not be opened, `*error` the system's error number.
int open_regular_or_block(const std::string& path, uint64_t* length, int* error, std::string* kind);

// The regular file of `directory` (with its trailing separator) whose name equals
// `name` ignoring case; of several, the first in byte order, with a line on standard
// error. Empty when there is none.
std::string find_ignoring_case(const std::string& directory, const std::string& name);

// The file `name` in the root directory of the ISO 9660 file system on a disc image
// or CD drive. A failure prints one line on standard error with the reason.
archive_reader* open_disc_archive(const std::string& image, const std::string& name);
int64_t read_disc_archive(archive_reader* archive, uint64_t offset, uint8_t* destination, uint32_t length);
void close_disc_archive(archive_reader* archive);
#endif
