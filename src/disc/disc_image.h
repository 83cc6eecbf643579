// The archive inside a disc image or on a CD drive.
#pragma once

#include <string>

#include "disc/sectors.h"

// Recognises the medium at `image` by its content, finds its data track and the file
// `name` in the root directory of its ISO 9660 file system, and makes `disc` that file.
// A failure prints one line on standard error with the reason.
bool open_disc_archive(const std::string& image, const std::string& name, disc_file_source& disc);
