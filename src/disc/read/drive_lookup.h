// Drive letters: what each system makes of one. On Windows a drive is opened as it
// stands; elsewhere the letter maps to a directory, a disc image or a CD drive.
#pragma once

#include <string>

#include "disc/read/medium.h"

// Whether the argument names a medium by its path rather than a drive letter (on Linux,
// an argument with a '/'; on Windows, one longer than a drive that names a file or a
// directory).
bool names_a_medium(const std::string& argument);

// The archive on what the user named, as both programs read an argument: a path (as
// names_a_medium() tells) names the medium itself; otherwise the first character names
// the drive, and `drive_path` is its drive form, "D:\CG.KWZ", for the messages (the
// path itself for a path). False, with a line, when it cannot be opened.
bool open_named_archive(const std::string& argument, std::string& drive_path, opened_archive& archive);

// The archive named in drive form. On systems without drive letters the letter maps to
// a directory, a disc image or a CD drive. `argument` is what the user typed, for the
// hint when it names a file here rather than a drive.
bool open_drive_archive(const std::string& drive_path, const std::string& argument, opened_archive& archive);
