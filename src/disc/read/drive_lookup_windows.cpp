// Windows reaches drives and mounted images through their drive letters, and opens the
// drive form as it stands. An argument longer than a drive ("D", "D:", "D:\") that names
// an existing file or directory names the medium itself, read as on Linux.
#include <cstdio>

#include "disc/read/drive_lookup.h"
#include "platform/input_file.h"
#include "platform/report.h"

bool names_a_medium(const std::string& argument) {
    const bool drive_only = argument.size() <= 2 || (argument.size() == 3 && argument[1] == ':' &&
                                                     (argument[2] == '\\' || argument[2] == '/'));
    return !drive_only && path_exists(argument);
}

bool open_drive_archive(const std::string& drive_path, const std::string&, opened_archive& archive) {
    if (drive_path.empty()) {
        report("the drive argument is empty\n");
        return false;
    }
    return open_archive_file(drive_path, archive);
}
