/*
 * Lets a plain file and a CHD be read through the same calls. Opening tests the first bytes, and a
 * CHD gets a chd_image attached, whose presence then decides where read_at and damage_of turn.
 */
#include "disc/read/medium_file.h"

#include <cstring>

#include "disc/read/chd_image.h"

bool is_chd(const input_file& file) {
    uint8_t tag[8];
    return read_whole(file, 0, tag, sizeof tag) && std::memcmp(tag, "MComprHD", 8) == 0;
}

bool read_as_chd(medium_file& file, std::string& why) {
    std::shared_ptr<chd_image> chd(new chd_image);
    if (!chd->open(file, why)) return false;
    file.chd = chd;
    file.length = chd->bin_length();
    return true;
}

bool open_medium_bytes(const std::string& path, medium_file& file, open_failure& failure, std::string& refusal) {
    refusal.clear();
    if (!open_input_file(path, file, failure)) return false;
    if (!is_chd(file) || read_as_chd(file, refusal)) return true;
    // A refused CHD is closed here, so false leaves nothing open; an empty refusal then means the
    // open itself failed.
    close_input_file(file);
    return false;
}

std::vector<std::string> damage_of(const medium_file& file) {
    return file.chd ? file.chd->damage() : std::vector<std::string>();
}

int64_t read_at(const medium_file& file, uint64_t offset, uint8_t* out, uint64_t length, unsigned long* error) {
    if (file.chd) return file.chd->read(offset, out, length, error);
    return read_at(static_cast<const input_file&>(file), offset, out, length, error);
}

void close_input_file(medium_file& file) {
    file.chd.reset();
    // Without the cast this would call itself.
    close_input_file(static_cast<input_file&>(file));
}
