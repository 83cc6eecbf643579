// Everything that depends on the operating system: where files go, how the archive on
// a drive is reached and read, and how an output file is made to appear. Nothing else
// in the tool knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The running executable's full path where the system's paths have drive letters, as
// the system reports it for the running module (never argv[0]); the output directory
// is cut from it. False where paths have no drive letters, so that ':' and '\' are
// ordinary name characters and files go to the current directory, and false when the
// system cannot tell.
bool drive_form_executable_path(std::string& path);

// ---- The archive ------------------------------------------------------------------

struct archive_reader;

// Opens the archive named in drive form ("D:\CG.KWZ"). On systems without drive letters
// the letter maps to a directory, a disc image or a CD drive. `argument` is what the
// user typed, for the hint when it names a file here rather than a drive. Returns
// nullptr when it cannot be opened; a line on standard error then says why.
archive_reader* open_drive_archive(const std::string& drive_path, const std::string& argument);

// Whether the drive argument names a medium by its path rather than a drive letter
// (on Linux, an argument with a '/'), and the archive on that medium: in the directory,
// or on the disc image or drive, read exactly as a drive letter's mapping is.
bool names_a_medium(const std::string& argument);
archive_reader* open_medium_archive(const std::string& path);

// Opens a file of the local file system as the archive (the fuzz harness and the tests).
archive_reader* open_archive_file(const char* path);

// Reads up to `length` bytes from `offset` into `destination`, looping on short
// transfers. Returns the bytes read, fewer than asked only at the end of the archive,
// or -1 when the system reports a read error; the reason is then in
// archive_error_reason.
int64_t read_archive(archive_reader* archive, uint64_t offset, uint8_t* destination, uint32_t length);
const char* archive_error_reason(const archive_reader* archive);
// The archive's size in bytes, and its real path (on a disc, "CG.KWZ on <image>").
uint64_t archive_length(const archive_reader* archive);
const char* archive_name(const archive_reader* archive);

void close_archive(archive_reader* archive);

// ---- Output files -----------------------------------------------------------------

// Makes `directory` and its parents where they are missing (each with mode 0777 under
// the umask), and returns it with a trailing separator in `with_separator`. False, with
// one line on standard error naming it and the reason, when it cannot be made or is not
// a directory.
bool make_output_directory(const std::string& directory, std::string& with_separator);

constexpr int PUBLISHED = 0;
constexpr int CREATE_FAILED = 1;  // no file could be made under that name
constexpr int WRITE_FAILED = 2;   // the bytes could not all be written

// Makes `name` a file holding exactly `bytes`, all at once: the bytes go to a file that
// no name points to, which then takes the name in one step, replacing whatever had it
// (a file, a link, a FIFO) without opening or following it. On failure nothing is left
// behind and whatever had the name is as it was. Reserve `name`'s longest length first,
// so that no call allocates.
int publish_file(const std::string& name, const uint8_t* bytes, size_t length);
void reserve_output_names(size_t longest_name);
// Why the last publish_file failed, in the system's words ("Permission denied").
const char* publish_failure_reason();

// An interrupt or a termination request removes the file being written, then ends the
// process as the system's default handling would. A file-size limit makes writes fail
// rather than end the process.
void install_interrupt_cleanup();
