// What a disc carries beside its ISO 9660 file system, which a new image of it must keep
// seeing the new archive, or leave untouched: an HFS volume (a PC/Mac hybrid), a UDF
// file system (an ISO/UDF bridge), a partition table for USB sticks (an isohybrid
// image's MBR and GPT, an Apple partition map), and xorriso's MD5 checksum tags. Each
// is read by the tool itself, as far as finding how it sees CG.KWZ.
//
// HFS (Inside Macintosh: Files), every number big-endian: the master directory block
// at byte 1024 of the volume ("BD"; an Apple partition map's "Apple_HFS" partition, or
// the disc's start), with the allocation block size at 20, the first allocation block's
// 512-byte block at 28 and the catalog file's size and first three extents at 146 and
// 150 (start block and count, 2 bytes each). The catalog is a B-tree: its header node's
// record (at 14) gives the first leaf node at 10 and the node size at 18; each leaf node
// links the next at 0, holds its record count at 10 and the records' offsets at its end;
// a file record (type 2) after its key (length, parent, name) gives the data fork's
// logical length at 26 and its first three extents at 74.
//
// UDF (ECMA-167), every number little-endian: the anchor at sector 256 (tag 2) names the
// main volume descriptor sequence at 16; in it the partition descriptor (tag 5) gives
// the partition's first sector at 188, and the logical volume descriptor (tag 6) its
// block size at 212 and the file set descriptor's place at 252 (within the partition).
// The file set descriptor (tag 256) gives the root's file entry at 404; a file entry
// (tag 261, or 266 extended) its file type at 27, its kind of allocation descriptors in
// the low bits of 34, its information length at 56 and, after its extended attributes,
// its allocation descriptors (for short ones: length, then the sector in the partition).
// A directory's data is file identifiers (tag 257): characteristics at 18, the name's
// length at 19, the file entry's place at 24, the implementation's bytes (length at 36)
// and then the name (its first byte 8 for 8-bit characters, 16 for UCS-2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/iso9660_map.h"
#include "disc/read/sectors.h"

// How another file system sees CG.KWZ: not at all, as the very bytes ISO 9660 records
// (its length and its sectors the same), or otherwise, which a new archive cannot keep.
enum class view_of_archive { none, same, other, unreadable };

struct hybrid_disc {
    bool hfs = false;
    view_of_archive hfs_view = view_of_archive::none;
    bool udf = false;
    view_of_archive udf_view = view_of_archive::none;
    // Partition tables: where an image's length is part of what they say.
    bool mbr = false, gpt = false, apple_map = false;
    // xorriso's MD5 checksum tags, which cover the archive's bytes.
    bool md5_tags = false;
    std::string detail;  // for an `other` or `unreadable` view: what was found
};

// Reads what the disc carries beside ISO 9660, for the archive at `archive` (its first
// sector and length), on the file system `map` describes.
void read_hybrid_disc(disc_track& track, const disc_extent& archive, const volume_map& map, hybrid_disc& out);
