// Windows reaches drives and mounted images through their drive letters, and opens the
// drive form as it stands.
#include <cstdio>

#include "disc/medium.h"

bool names_a_medium(const std::string&) { return false; }

bool open_medium_archive(const std::string&, opened_archive&) { return false; }

bool open_drive_archive(const std::string& drive_path, const std::string&, opened_archive& archive) {
    if (drive_path.empty()) {
        std::fprintf(stderr, "tivoka: the drive argument is empty\n");
        return false;
    }
    return open_archive_file(drive_path, archive);
}
