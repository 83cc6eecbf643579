// Where a new archive goes on a copy of the disc, and which sectors of its data track
// change with it: the archive keeps its extent when it fits there, grows where it is
// when nothing of the file system lies after it, and otherwise moves to the sectors
// after the last one the file system uses. Every directory record that names it is
// changed to its new extent and size, and every volume's space size grows with it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disc/read/iso9660_map.h"
#include "disc/read/sectors.h"

struct image_plan {
    uint64_t archive_first = 0;      // the new archive's first sector
    uint64_t archive_bytes = 0;
    uint64_t archive_sectors = 0;
    uint64_t original_sectors = 0;   // of the original's data track
    uint64_t track_sectors = 0;      // of the new one: never fewer
    uint64_t original_archive_last = 0;  // the original archive's last sector
    bool moved = false;              // the extent changed
    // The data of the sectors that change besides the archive's: directory sectors and
    // volume descriptors.
    std::map<uint64_t, std::vector<uint8_t>> changed;
};

// The original's data track's sectors: as its descriptor gives them, else as many as the
// image holds.
uint64_t data_track_sectors(const disc_track& track);

// Sectors are numbered on the disc, which is of one session: its data track's first is 0.
// The plan for an archive of `archive_bytes` in place of the one `original` reads, on the
// file system `map` describes. False, with `reason`, when a sector it must change cannot
// be read or the archive would lie past the sectors a disc's numbers reach.
bool plan_image(disc_file_source& original, const volume_map& map, uint64_t archive_bytes, image_plan& plan,
                std::string& reason);
