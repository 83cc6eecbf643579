// The new image's files written first as the original itself, in the new image's
// layout (image_layout.h): every byte of the original read once, in order, each run of
// another track's bytes copied (without any subchannel), the data track's sectors
// copied as they are or made into the new image's frames (raw MODE1 sectors with their
// EDC and ECC from an ISO image's, the data alone for an ISO image). What the new
// archive changes is written over this afterwards (image_sectors.h). The checksums of
// what was written are kept for the proof, which reads the image back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/sectors.h"
#include "disc/write/image_layout.h"
#include "platform/output_file.h"

// CRC-32s of what the new image holds: each data track sector's 2,048 bytes, and each
// other piece of each file.
struct image_checksums {
    std::vector<uint32_t> sectors;
    std::vector<std::vector<uint32_t>> pieces;  // [file][piece]; the data track's unused
};

// What could not be read: the original's file and the sector (frame) in it, or the byte
// where a run of another track begins, and the system's error (0: the file ends first).
struct copy_failure {
    bool failed = false;
    std::string file;
    bool sector_known = false;
    uint64_t sector = 0;
    unsigned long error = 0;
};

// The CRC-32 of `length` bytes after `crc`, as zlib reckons it.
uint32_t crc_of(uint32_t crc, const uint8_t* bytes, size_t length);

class image_file_copy final : public file_content {
public:
    image_file_copy(disc_track& original, const image_layout& layout, size_t file, image_checksums& sums,
                    copy_failure& failure)
        : original_(original), layout_(layout), file_(file), sums_(sums), failure_(failure) {}
    bool write(file_sink& sink) override;

private:
    bool copy_piece(const file_piece& piece, file_sink& sink, uint32_t& crc);
    bool copy_data_track(file_sink& sink);

    disc_track& original_;
    const image_layout& layout_;
    size_t file_;
    image_checksums& sums_;
    copy_failure& failure_;
};
