// What a new image of a disc must keep of its ISO 9660 file system, and what it must
// change when the archive on it changes size: every volume's directory records that name
// the archive, the volume descriptors that give the volume's size, every other file's
// extent, and the last sector the file system uses besides the archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/sectors.h"

// A directory record on the disc: its sector and its byte in that sector.
struct record_place {
    uint64_t sector;
    uint32_t offset;
};

struct volume_map {
    // The primary and every supplementary volume descriptor (Joliet's among them): each
    // gives the volume space size at byte 80.
    std::vector<uint64_t> descriptors;
    uint64_t volume_sectors = 0;  // the primary volume's space size
    // Every directory record of every volume that names the archive's extent.
    std::vector<record_place> archive_records;
    // Every other file's extent, once each.
    std::vector<disc_extent> files;
    // The last sector that anything but the archive uses: the descriptors, the path
    // tables, the directories, the files, Rock Ridge's continuation areas, an El Torito
    // boot catalog and its images.
    uint64_t last_used = 0;
};

// The map of the file system on the archive's track. False, with `reason`, when it
// cannot be read whole, the archive is recorded in a way the new image cannot keep (in
// several extents, or after an extended attribute record), or the file system names
// sectors the image does not hold.
bool map_volume(disc_file_source& archive, volume_map& map, std::string& reason);
