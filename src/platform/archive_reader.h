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
// cannot be opened, one line on standard error names `shown_as` and the reason, unless
// the file does not exist; then `*missing` is set and nothing is printed.
archive_reader* open_checked_file(const std::string& path, const std::string& shown_as, bool* missing);

#ifndef _WIN32
// What a file that is neither a regular file nor a block device is, for the messages:
// "a directory", "a FIFO", ...
const char* kind_of(mode_t mode);

// The file `name` in the root directory of the ISO 9660 file system on a disc image
// or CD drive. A failure prints one line on standard error with the reason.
archive_reader* open_disc_archive(const std::string& image, const std::string& name);
int64_t read_disc_archive(archive_reader* archive, uint64_t offset, uint8_t* destination, uint32_t length);
void close_disc_archive(archive_reader* archive);
#endif
