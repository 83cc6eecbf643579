#include "disc/medium.h"

#include <cstdio>

bool open_archive_file(const std::string& path, opened_archive& archive, bool* missing) {
    if (missing) *missing = false;
    open_failure failure;
    if (archive.file.open(path, failure)) {
        archive.source = &archive.file;
        return true;
    }
    if (!failure.kind.empty())
        std::fprintf(stderr, "tivoka: %s %s\n", path.c_str(), failure.kind.c_str());
    else if (missing && failure.missing)
        *missing = true;
    else
        std::fprintf(stderr, "tivoka: %s cannot be opened (%s)\n", path.c_str(), system_error_text(failure.error));
    return false;
}

void close_archive(opened_archive& archive) {
    archive.file.close();
    archive.disc.close();
    archive.source = nullptr;
}
