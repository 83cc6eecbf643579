// Finding the archive on what the user named: a drive letter in drive form, "D:\CG.KWZ",
// or (on Linux) a path to a directory, a disc image, a CUE sheet, a CD drive or the
// archive itself. Each failure prints one line on standard error that says why.
#pragma once

#include <string>

#include "byte_source.h"
#include "disc/read/file_source.h"
#include "disc/read/sectors.h"

struct opened_archive {
    file_source file;       // the archive as a file
    disc_file_source disc;  // the archive inside a disc image or on a CD drive
    byte_source* source = nullptr;
};

constexpr const char* ARCHIVE_NAME = "CG.KWZ";
// What is said of a file that is no archive: "X is not an archive (it does not begin
// with SIFF)".
constexpr const char* AN_ARCHIVE = "an archive (it does not begin with SIFF)";

// What stands for a drive letter or a path: a directory, a disc image or drive to read
// as a disc, or the archive itself.
struct medium_root {
    std::string path;
    bool disc = false;
    bool archive = false;
};

// What the path is, by its content; an empty path, with a line, when nothing is there.
medium_root medium_at(const std::string& path);
// The file `name` on the medium: in the directory (ignoring case when the exact name
// is missing), on the disc, or the archive itself.
bool open_on_medium(const medium_root& root, const std::string& name, opened_archive& archive);

// The archive on the medium a path names: in the directory, or on the disc image or
// drive, read exactly as a drive letter's mapping is.
bool open_medium_archive(const std::string& path, opened_archive& archive);

// A file of the local file system as the archive. When it does not exist and `missing`
// is given, `*missing` is set and nothing is printed, so that the caller may look further.
bool open_archive_file(const std::string& path, opened_archive& archive, bool* missing = nullptr);

void close_archive(opened_archive& archive);
