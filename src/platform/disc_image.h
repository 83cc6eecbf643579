// A disc's data track as the platform layer reads it from an image file or a drive, and
// the readers of what lies on it. Linux only: Windows reaches drives and mounted images
// through their drive letters.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t SECTOR = 2048;  // the data of one sector

// Where sector s's 2,048 bytes of data lie in the image file: at byte
// start + s x frame + data_offset. An ISO image or a drive: frames of 2,048 bytes; a
// raw image: 2,352-byte frames (sync, header, for MODE2 a subheader, the data, error
// codes), or 2,336 for MODE2 without sync and header.
struct disc_layout {
    uint64_t start = 0;
    uint32_t frame = SECTOR;
    uint32_t data_offset = 0;
};

// A file of the disc: its extents in order (ISO 9660 may record a file in several).
constexpr int MAX_EXTENTS = 16;
struct disc_extent {
    uint32_t first_sector;
    uint32_t size;
};

struct disc_archive {
    int fd = -1;
    disc_layout layout;
    disc_extent extents[MAX_EXTENTS] = {};
    int extent_count = 0;
    uint64_t size = 0;  // the file's bytes, all extents together
};

// Reads `count` sectors from `first` into `out` (count x 2,048 bytes). False when one
// cannot be read (the image ends, or the system reports an error), with `*bad` the
// first sector that could not be read.
bool read_disc_sectors(const disc_archive& disc, uint64_t first, uint32_t count, uint8_t* out, uint64_t* bad);

// The image a CUE sheet names for its first track, and where that track's sectors lie
// in it. False when `fd` holds no CUE sheet (`reason` empty) or when the sheet names no
// data track that can be read (`reason` says why). `sheet` is the sheet's path, whose
// directory (after any symbolic links) holds the image.
bool read_cue_sheet(int fd, const std::string& sheet, std::string& image, disc_layout& layout, std::string& reason);

// Finds `name` among the regular files of the ISO 9660 root directory: the exact name
// (the ";1" version aside), else the one that matches ignoring case. Fills the disc's
// extents and size; false, with `reason` set, when there is no such file or the file
// system cannot be read. `where` names the disc in the line about several matches.
bool find_in_root(disc_archive& disc, const std::string& name, const std::string& where, std::string& reason);
