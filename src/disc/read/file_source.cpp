/*
 * Backs the archive's byte source with one open local file: opening sets its length and name, and
 * a failed read leaves the system's error in failure_.
 */
#include "disc/read/file_source.h"

bool file_source::open(const std::string& path, open_failure& failure) {
    // A second open() on the same object first releases the file it held.
    close();
    if (!open_input_file(path, file_, failure)) return false;
    length_ = present_ = file_.length;
    name_ = path;
    return true;
}

void file_source::close() {
    close_input_file(file_);
    length_ = present_ = 0;
}

int64_t file_source::read(uint64_t offset, uint8_t* out, uint32_t length) {
    unsigned long error = 0;
    const int64_t got = read_at(file_, offset, out, length, &error);
    if (got < 0) failure_ = {error, false, 0};
    return got;
}
