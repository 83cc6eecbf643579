// What a new image of a disc must keep of its ISO 9660 file system, and what it must
// change when the archive on it changes: every volume's directory records that name the
// archive, the volume descriptors that give the volume's size, every other file's data,
// and every sector any structure of the file system uses.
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

// Sectors [first, first + count).
struct sector_range {
    uint64_t first = 0, count = 0;
    uint64_t end() const { return first + count; }
};

// Sorts the ranges and merges those that overlap or adjoin.
void merge_ranges(std::vector<sector_range>& ranges);
// Whether any of the merged ranges shares a sector with `range`.
bool overlaps(const std::vector<sector_range>& merged, const sector_range& range);

struct volume_map {
    // The primary and every supplementary volume descriptor (Joliet's among them): each
    // gives the volume space size.
    std::vector<uint64_t> descriptors;
    uint64_t volume_sectors = 0;  // the primary volume's space size
    // Every directory record of every volume that names the archive's extent.
    std::vector<record_place> archive_records;
    // Every other file's data, by sectors, merged: files that share sectors count once.
    std::vector<sector_range> files;
    // Every sector anything but the archive uses, merged: the descriptors, the path
    // tables, the directories, the files, Rock Ridge's continuation areas, an El Torito
    // boot catalog and its images.
    std::vector<sector_range> used;
    // The same but the files: the file system's own structures.
    std::vector<sector_range> structures;
};

// The map of the file system on the archive's track. False, with `reason`, when it
// cannot be read whole, the archive is recorded in a way the new image cannot keep (in
// several extents, or after an extended attribute record), a volume's root directory
// names another file CG.KWZ than the primary volume's, or the file system names sectors
// the image does not hold.
bool map_volume(disc_file_source& archive, volume_map& map, std::string& reason);
