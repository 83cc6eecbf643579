// ISO 9660 (ECMA-119) as the tool reads it: the volume descriptors and the directory
// records, each field's place named once here. Finding the archive in the root
// directory (iso9660_root.h) and mapping the whole file system for a new image
// (iso9660_map.h) both read through this.
//
// Volume descriptor (ECMA-119 8), from sector 16 on until the set terminator:
//   byte  0        type: 0 boot record, 1 primary, 2 supplementary (Joliet's), 255
//                  the set terminator
//   bytes 1-5      "CD001"
//   bytes 7-38     a boot record's boot system identifier; byte 71 (4 bytes, little-
//                  endian) an El Torito boot record's boot catalog sector
//   bytes 80-87    volume space size, in sectors (both byte orders)
//   bytes 88-90    a supplementary volume's escape sequences: Joliet's are %/@, %/C
//                  and %/E (UCS-2 names)
//   bytes 128-129  logical block size, little-endian (2,048 is the only one read)
//   bytes 132-139  path table size in bytes; 140 and 144 the little-endian tables'
//                  sectors, 148 and 152 (big-endian) the big-endian tables'
//   bytes 156-189  the root directory's record
// Directory record (ECMA-119 9.1):
//   byte  0      record length (0: the rest of the sector is padding)
//   byte  1      length of the extended attribute record, in blocks: the extent begins
//                with it, and the file's data follows it
//   bytes 2-9    first sector of the extent (both byte orders)
//   bytes 10-17  size in bytes (both byte orders)
//   byte  25     flags: bit 1 directory, bit 2 associated file, bit 7 the file goes on in
//                the next record (a file of several extents)
//   bytes 26-27  file unit size and gap: not 0 for an interleaved file
//   byte  32     length of the name
//   bytes 33 ..  name ("CG.KWZ;1"; a directory's own record is 0, its parent's 1),
//                padded to an even length, then the system use area (Rock Ridge's SUSP
//                entries, after as many bytes as the root's "SP" entry says to skip)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/read/sectors.h"

namespace iso9660 {

constexpr uint64_t FIRST_DESCRIPTOR = 16;
constexpr uint64_t MOST_DESCRIPTORS = 64;  // no disc has nearly so many
constexpr uint32_t STANDARD_ID_AT = 1;
constexpr char STANDARD_ID[] = "CD001";
constexpr uint8_t BOOT_RECORD = 0, PRIMARY = 1, SUPPLEMENTARY = 2, TERMINATOR = 255;
constexpr uint32_t BOOT_SYSTEM_AT = 7, BOOT_CATALOG_AT = 71, SPACE_SIZE_AT = 80, ESCAPES_AT = 88,
                   BLOCK_SIZE_AT = 128, PATH_TABLE_SIZE_AT = 132, ROOT_RECORD_AT = 156;
constexpr uint32_t LITTLE_ENDIAN_TABLES_AT[2] = {140, 144}, BIG_ENDIAN_TABLES_AT[2] = {148, 152};

constexpr uint32_t EXTENT_AT = 2, SIZE_AT = 10, FLAGS_AT = 25, UNIT_SIZE_AT = 26, GAP_AT = 27,
                   NAME_LENGTH_AT = 32, NAME_AT = 33, SHORTEST_RECORD = 34;
constexpr uint8_t DIRECTORY = 0x02, ASSOCIATED = 0x04, MULTI_EXTENT = 0x80;

}  // namespace iso9660

// A volume descriptor as read: its sector and its bytes.
struct volume_descriptor {
    uint64_t sector = 0;
    std::vector<uint8_t> bytes;
    uint8_t type() const { return bytes[0]; }
};

enum class descriptor_set {
    terminated,      // every descriptor up to the set terminator
    unterminated,    // "CD001" ends, or the most descriptors are read, before a terminator
    no_file_system,  // sector 16 holds no volume descriptor
    unreadable,      // a descriptor's sector cannot be read: `bad`
};

// The volume descriptors of the session whose first sector is `session`, from its
// sector 16 on, in order: up to the terminator (not kept), or the first sector that is
// no volume descriptor.
descriptor_set read_descriptor_set(disc_track& track, uint64_t session, std::vector<volume_descriptor>& out,
                                   uint64_t& bad);

// Whether a supplementary volume's names are Joliet's: UCS-2, big-endian.
bool is_joliet(const volume_descriptor& descriptor);

// A directory record within its sector.
struct directory_record {
    const uint8_t* bytes = nullptr;
    uint32_t at = 0;      // its byte in the sector
    uint32_t length = 0;  // its own length
    uint64_t extent = 0, size = 0;
    uint8_t attribute_blocks = 0, flags = 0;
    uint32_t name_length = 0;
    const uint8_t* name = nullptr;

    bool is_self_or_parent() const { return name_length == 1 && (name[0] == 0 || name[0] == 1); }
    bool is_directory() const { return (flags & iso9660::DIRECTORY) != 0; }
    bool is_interleaved() const { return bytes[iso9660::UNIT_SIZE_AT] != 0 || bytes[iso9660::GAP_AT] != 0; }
    // The first sector of its data, after any extended attribute record.
    uint64_t data_sector() const { return extent + attribute_blocks; }
    // Where its system use area begins in it, before any bytes the root's "SP" skips.
    uint32_t system_use_at() const { return iso9660::NAME_AT + name_length + (name_length % 2 == 0 ? 1 : 0); }
};

// The record at byte `at` of a directory sector (or of a descriptor's root record):
// false at the sector's padding (a length of 0) and at a record that does not fit the
// sector or whose name does not fit the record.
bool record_at(const uint8_t* bytes, uint32_t room, uint32_t at, directory_record& out);

// The extent a volume descriptor's root record gives: its first sector and size.
disc_extent root_extent(const volume_descriptor& descriptor);

// A record's name as the volume writes it: ISO 9660's d-characters as they are, Joliet's
// UCS-2 made UTF-8; without the ";1" version.
std::string record_name(const directory_record& record, bool joliet);
