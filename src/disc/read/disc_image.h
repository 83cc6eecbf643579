// The archive inside a disc image or on a CD drive.
#pragma once

#include <string>

#include "disc/read/sectors.h"

enum class disc_open {
    opened,
    unrecognised,  // a file the tool knows no disc format in: nothing said yet
    failed,        // one line on standard error said why
};

// Recognises the medium at `image` by its content, finds its data track and the file
// `name` in the root directory of its ISO 9660 file system, and makes `disc` that file.
disc_open open_disc_archive(const std::string& image, const std::string& name, disc_file_source& disc);
// The same, saying nothing: why it failed is `reason`.
disc_open read_disc_archive(const std::string& image, const std::string& name, disc_file_source& disc,
                            std::string& reason);

// The line for a medium in which no disc format is recognised.
void say_unrecognised(const std::string& image);
