// The new image's data track, sector by sector, once image_copy.h has written it as the
// original: each sector that changes written again in place, and the sectors the data
// track grows by written after its last, the tracks after it in its file moved on. A
// raw sector is made whole around its new data (raw_sector in cd_sector.h): its address,
// the mode and subheader its frame had (for a new one, the track's), its EDC and ECC.
// On MODE2, the archive's last sector carries the end-of-record and end-of-file marks
// its old last sector carried, and no other archive sector does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/write/image_layout.h"
#include "platform/staged_files.h"

class image_sectors {
public:
    image_sectors(const image_layout& layout, staged_files& staged);

    // Reads the track's mode, its first address and the archive's end marks from the
    // staged copy; false, with error(), when it cannot be read.
    bool begin(uint64_t archive_last_sector);
    // Makes room for `sectors` sectors in all, moving on whatever follows the data track
    // in its file: false, with error(), when it cannot.
    bool grow_to(uint64_t sectors);
    // The sectors [first, first + count) hold `data` (count x 2,048 bytes) from now on.
    // `archive_end` (when below UINT64_MAX) is the new archive's last sector, whose end
    // marks are set, while every other archive sector in [archive_first, archive_end]
    // has them cleared.
    bool write(uint64_t first, uint64_t count, const uint8_t* data, uint64_t archive_first, uint64_t archive_end);
    uint64_t sectors() const { return sectors_; }
    unsigned long error() const { return error_; }

private:
    const image_layout& layout_;
    staged_files& staged_;
    std::string path_;
    uint64_t sectors_ = 0;        // the data track's now
    uint64_t base_ = 0;           // the sector number its first sector's header gives
    int mode_ = 1;
    uint8_t last_submode_ = 0x08; // the archive's last sector's submode, on MODE2
    unsigned long error_ = 0;
};
